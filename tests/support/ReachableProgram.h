#pragma once

// The program to start for one that the build made. run-as-ordinary-user.sh
// copies such programs where its unprivileged account can reach them (the
// build may lie below a folder closed to that account, as /root is) and names
// the folder of the copies in NERIKA_TEST_PROGRAM_COPIES; everywhere else the
// build's own program is started.

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace nerika::test {

inline std::string reachableProgram(const std::string& built)
{
    const char* copies = std::getenv("NERIKA_TEST_PROGRAM_COPIES");
    if (!copies || !*copies)
        return built;
    const std::string copy = std::string(copies) + "/" + built.substr(built.rfind('/') + 1);
    return ::access(copy.c_str(), X_OK) == 0 ? copy : built;
}

} // namespace nerika::test
