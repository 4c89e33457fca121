/*
 * Makes a fresh folder, mounts a tmpfs of the given size on it and takes both away again. A
 * constructor step that fails writes its reason to m_whyNot and returns, so m_root and m_mounted
 * record how far it came. The destructor undoes just those steps, in reverse order.
 */
#include "support/SmallTmpfs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace nerika::test {

SmallTmpfs::SmallTmpfs(std::size_t bytes)
{
#ifdef __linux__
    if (::geteuid() != 0) {
        m_whyNot = "only root may mount a tmpfs";
        return;
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/nerika-tmpfs-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        m_whyNot = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    m_root = name.data();
    // Kept in a member because makeReadOnly passes the same size and mode again when it remounts.
    m_options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", m_root.c_str(), "tmpfs", 0, m_options.c_str()) != 0) {
        m_whyNot = std::string("mount tmpfs: ") + std::strerror(errno);
        return;
    }
    m_mounted = true;
#else
    (void)bytes;
    m_whyNot = "tmpfs is Linux only";
#endif
}

SmallTmpfs::~SmallTmpfs()
{
#ifdef __linux__
    // The unmount comes first, since rmdir cannot remove a mount point. MNT_DETACH lets it succeed
    // even while a file in there is open.
    if (m_mounted)
        ::umount2(m_root.c_str(), MNT_DETACH);
    if (!m_root.empty())
        ::rmdir(m_root.c_str());
#endif
}

std::string SmallTmpfs::path(std::string_view relative) const
{
    return m_root + "/" + std::string(relative);
}

bool SmallTmpfs::makeReadOnly()
{
#ifdef __linux__
    return m_mounted
           && ::mount(nullptr, m_root.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, m_options.c_str()) == 0;
#else
    return false;
#endif
}

} // namespace nerika::test
