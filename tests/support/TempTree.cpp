/*
 * Makes a folder with a random name for one test, fills it on request and deletes it at the end.
 * The constructor sets m_root once, and path() builds on it the full paths that addFile and
 * addFolder create. The destructor first gives the owner's rights back and then removes the tree.
 */
#include "TempTree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/NativePath.h"

namespace fs = std::filesystem;

namespace nerika::test {

namespace {

// An empty TMPDIR counts as unset.
fs::path baseFolder()
{
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        return fs::path(tmp);
    return fs::temp_directory_path();
}

// Gives the owner every right on every folder below `root`, so that a test
// that took rights away does not leave its tree behind.
void makeRemovable(const fs::path& root)
{
    std::error_code ec;
    // The root comes first, because the iterator below cannot open a folder without rights.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // An error code of its own, so that one entry that fails does not end the loop. A
        // subfolder gets its rights here before increment() descends into it. Links are left out,
        // as permissions() would follow them to a folder outside the tree.
        std::error_code statError;
        if (it->is_directory(statError) && !it->is_symlink(statError))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, statError);
    }
}

} // namespace

TempTree::TempTree()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = baseFolder() / ("nerika-test-" + std::to_string(random()));
        std::error_code ec;
        // False for a name that is already taken, too, so a folder of someone else's is not
        // adopted; the next attempt draws another number.
        if (fs::create_directory(candidate, ec)) {
            m_root = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempTree::~TempTree()
{
    std::error_code ec;
    makeRemovable(m_root);
    fs::remove_all(m_root, ec);
}

std::string TempTree::path(std::string_view relative) const
{
    std::string native(relative);
    for (char& c : native) {
        if (c == '/')
            c = NativePath::Separator;
    }
    return relative.empty() ? m_root : NativePath::join(m_root, native);
}

std::string TempTree::addFile(std::string_view relative, std::string_view content) const
{
    const std::string full = path(relative);
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + full);
    return full;
}

std::string TempTree::addFolder(std::string_view relative) const
{
    const std::string full = path(relative);
    fs::create_directories(full);
    return full;
}

bool runningAsOrdinaryUser()
{
#ifdef _WIN32
    return true;
#else
    return geteuid() != 0;
#endif
}

} // namespace nerika::test
