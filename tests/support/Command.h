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

} // namespace nerika::test
