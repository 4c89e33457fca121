#pragma once

// A real NTFS volume for one test or suite: a 64 MiB image made by mkntfs,
// attached to a loop device and mounted with ntfs-3g (FUSE) or the kernel's
// ntfs3. Needs root.
// Unmounted and detached again when the object goes, whatever the test did.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "TempTree.h"

namespace nerika::test {

class NtfsVolume {
public:
    enum class Driver {
        // ntfs-3g, in user space through FUSE (shows as fuseblk).
        Ntfs3g,
        // The kernel's own ntfs3.
        KernelNtfs3,
    };

    // Why no volume can be made here with that driver (not root, a tool,
    // /dev/fuse or the kernel's driver missing), or an empty text when it
    // can. Tests skip with this text.
    static std::string unavailableReason(Driver driver = Driver::Ntfs3g);

    // Makes and mounts the volume; a failure on the way is a test failure
    // (ADD_FAILURE) and leaves mounted() false.
    // `options`: mount options ("-o" of ntfs-3g or mount), none when empty.
    explicit NtfsVolume(Driver driver = Driver::Ntfs3g, std::string options = {});
    ~NtfsVolume();
    NtfsVolume(const NtfsVolume&) = delete;
    NtfsVolume& operator=(const NtfsVolume&) = delete;

    bool mounted() const noexcept { return m_mounted; }
    const std::string& mountPoint() const noexcept { return m_mountPoint; }
    // mountPoint + "/" + relative.
    std::string path(std::string_view relative) const;
    // Creates the file (and its folders) on the volume; returns its path.
    std::string addFile(std::string_view relative, std::string_view content = {}) const;

    // The volume's own attribute word of a file, as getfattr shows
    // system.ntfs_attrib_be; nothing (-1) when it cannot be read.
    std::int64_t ntfsWord(const std::string& path) const;
    // Sets that word from outside the program, with setfattr.
    void setNtfsWord(const std::string& path, std::uint32_t word) const;

    // Unmounts (the volume is written out); mounts it again with remount().
    void unmount();
    void remount();
    // After unmount(): ntfsinfo's attribute word of $STANDARD_INFORMATION for
    // the file at `relative` on the volume, or -1 when it cannot be read.
    std::int64_t ntfsinfoWord(std::string_view relative) const;

private:
    Driver m_driver;
    std::string m_options;
    TempTree m_folder;
    std::string m_image;
    std::string m_mountPoint;
    std::string m_device;
    bool m_mounted = false;
};

} // namespace nerika::test
