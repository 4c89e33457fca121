#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace nerika::test {

// How a test reaches nerika-cli: through the nerika_cli library in this
// process (standard input is no terminal), or by running the built program.
enum class CliWay { InProcess, Program };

const char* nameOf(CliWay way);

// Where standard output goes: captured, or a full disk (/dev/full for the
// program; in this process a stream whose every write fails with ENOSPC).
enum class CliOutput { Captured, DiskFull };

// Runs nerika-cli with `arguments` (without the program's name) the given way.
CliResult runCli(CliWay way, const std::vector<std::string>& arguments, CliOutput output = CliOutput::Captured);

// Works in `folder` while it lives, then goes back.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder)
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder() { std::filesystem::current_path(m_previous); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// `text` with every "@" replaced by `root` (the tests' tables write paths
// below a scratch tree that way).
std::string withRoot(std::string text, const std::string& root);

} // namespace nerika::test
