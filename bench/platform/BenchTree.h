/*
 * Gives a benchmark a randomly numbered folder that lasts as long as the object, with helpers to
 * name paths inside it and write files.
 */
#pragma once

// A folder tree under $TMPDIR (or /tmp) for one benchmark run, removed at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace nerika::bench {

class BenchTree {
public:
    BenchTree()
    {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        const std::filesystem::path base = tmp && *tmp ? std::filesystem::path(tmp)
                                                       : std::filesystem::temp_directory_path();
        std::random_device random;
        m_root = base / ("nerika-bench-" + std::to_string(random()));
        std::filesystem::create_directories(m_root);
    }
    ~BenchTree()
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_root, ec);
    }
    // Not copyable, since the first copy destroyed would delete the folder under the other.
    BenchTree(const BenchTree&) = delete;
    BenchTree& operator=(const BenchTree&) = delete;

    std::string root() const { return m_root.string(); }
    std::string path(const std::string& relative) const { return (m_root / relative).string(); }

    static void writeFile(const std::string& path, const std::string& content)
    {
        // Replaces existing content; the parent folder must already exist, as ofstream creates
        // none.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }

private:
    std::filesystem::path m_root;
};

} // namespace nerika::bench
