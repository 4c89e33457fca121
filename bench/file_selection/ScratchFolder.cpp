/*
 * Claims a randomly named folder at construction and deletes it with its contents at destruction.
 */
#include "ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace nerika::bench {

ScratchFolder::ScratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path base = tmp && *tmp ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("nerika-bench-" + std::to_string(random()));
        std::error_code ec;
        // False for a name already taken as well as for an error, so only a folder made here
        // becomes m_root, which the destructor deletes whole.
        if (std::filesystem::create_directory(candidate, ec)) {
            m_root = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder");
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

} // namespace nerika::bench
