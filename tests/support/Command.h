#pragma once

// Running the outside tools that the tests check the program against
// (mkntfs, ntfs-3g, smbclient, getfattr, ...). POSIX only.

#include <string>
#include <vector>

namespace nerika::test {

struct CommandResult {
    // The exit status, or -1 when the program could not be started or was
    // ended by a signal.
    int exitCode = -1;
    // What it wrote to standard output and standard error, in one.
    std::string output;
};

// Runs argv[0] (looked up in PATH, then in /usr/sbin and /sbin) with the
// arguments, feeding it `input` on standard input, and waits for it.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = {});

// The full path of the program, or an empty text when it is not installed.
std::string findProgram(const std::string& name);

// The lock under which the tests make the system accounts they need (this
// code and run-as-ordinary-user.sh, through flock(1)).
inline constexpr const char* AccountLockFile = "/tmp/nerika-test-accounts.lock";

// Makes the system account `name` (no home, no shell) when it is missing, as
// root. Tests running side by side take turns under AccountLockFile, and none
// goes on before useradd has ended: it writes the account's passwd line
// before its group, and a server started in between cannot serve that user.
// An empty text when the account is there, else why it is not.
std::string ensureSystemAccount(const std::string& name);

} // namespace nerika::test
