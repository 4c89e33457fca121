#pragma once

// A real Samba server for one test or suite: smbd on 127.0.0.1 with a private
// configuration, its own port and its own user, sharing a fresh folder as
// [share] with "store dos attributes". Needs root. Started here and stopped
// by its process id when the object goes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "Command.h"
#include "TempTree.h"

namespace nerika::test {

class SambaServer {
public:
    // Why no server can be started here (not root, smbd, smbclient or
    // smbpasswd missing), or an empty text when it can.
    static std::string unavailableReason();

    // The Unix account that the server's user maps to (created when missing).
    static constexpr const char* UserName = "nerika-smb";

    // Starts the server; a failure on the way is a test failure (ADD_FAILURE)
    // and leaves running() false.
    SambaServer();
    ~SambaServer();
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    bool running() const noexcept { return m_pid > 0; }
    // The shared folder on this machine, and a path in it.
    const std::string& shareFolder() const noexcept { return m_share; }
    std::string path(std::string_view name) const;
    uid_t uid() const noexcept { return m_uid; }
    gid_t gid() const noexcept { return m_gid; }

    // Creates a file in the share as a Linux program of the share's owner
    // would (owned by the server's user, mode 0644); returns its path.
    std::string addLinuxFile(std::string_view name, std::string_view content = "x") const;

    // Runs smbclient against [share] with the commands (";"-separated).
    CommandResult client(const std::string& commands) const;

    // The attribute words that a client sees (allinfo), one per name, in
    // order; -1 for a name whose attributes could not be read.
    std::vector<std::int64_t> attributesSeenByClient(const std::vector<std::string>& names) const;

private:
    TempTree m_folder;
    std::string m_share;
    std::string m_config;
    int m_port = 0;
    pid_t m_pid = -1;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

} // namespace nerika::test
