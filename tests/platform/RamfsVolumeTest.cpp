// A volume that keeps no extended attributes (ramfs): read-only alone can be
// kept, as the permission; a change asking for any other bit fails before
// anything is written.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

#include "PosixFileHelpers.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/posix/PosixFileSystem.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

namespace Bits = AttributeBits;

// A ramfs mounted for one test and unmounted when it ends.
class RamfsVolume {
public:
    RamfsVolume() : m_mountPoint(m_folder.addFolder("ramfs"))
    {
        m_mounted = ::mount("none", m_mountPoint.c_str(), "ramfs", 0, "mode=0755") == 0;
        if (!m_mounted)
            m_error = errno;
    }
    ~RamfsVolume()
    {
        if (!m_mounted)
            return;
        // The folders that this thread's walks keep open would hold it.
        posix::forgetFolders();
        int result = ::umount(m_mountPoint.c_str());
        for (int attempt = 0; result != 0 && errno == EBUSY && attempt < 40; ++attempt) {
            ::usleep(50000);
            result = ::umount(m_mountPoint.c_str());
        }
        if (result != 0) {
            ADD_FAILURE() << "umount " << m_mountPoint << ": " << std::strerror(errno);
            ::umount2(m_mountPoint.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const noexcept { return m_mounted; }
    // errno of the failed mount.
    int error() const noexcept { return m_error; }
    std::string addFile(const std::string& name, mode_t mode) const
    {
        const std::string path = m_mountPoint + "/" + name;
        { std::ofstream(path) << "data"; }
        ::chmod(path.c_str(), mode);
        return path;
    }

private:
    test::TempTree m_folder;
    std::string m_mountPoint;
    bool m_mounted = false;
    int m_error = 0;
};

struct RamfsCase {
    const char* name;
    mode_t mode;
    std::uint32_t wordBefore;
    std::uint32_t requested;
    // The reason of the failure, or nothing when the change is kept.
    const char* refusal;
    mode_t modeAfter;
};

class RamfsVolumeTable : public testing::TestWithParam<RamfsCase> {};

TEST_P(RamfsVolumeTable, KeepsReadOnlyAloneAndRefusesTheRestWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a ramfs needs root";
    RamfsVolume volume;
    // Root without the right to mount (a container): nothing to test on.
    if (!volume.mounted() && volume.error() == EPERM)
        GTEST_SKIP() << "mounting a ramfs is not allowed here";
    ASSERT_TRUE(volume.mounted()) << std::strerror(volume.error());
    const RamfsCase& c = GetParam();
    const std::string path = volume.addFile("f.txt", c.mode);
    const File file = FileSystemService().getfile(path);
    EXPECT_EQ(file.Attributes(), c.wordBefore);
    if (c.refusal) {
        try {
            file.setAttributes(c.requested);
            ADD_FAILURE() << "the change was taken";
        } catch (const Failure& error) {
            EXPECT_EQ(error.systemError(), c.refusal);
            EXPECT_EQ(error.path(), path);
        }
    } else {
        file.setAttributes(c.requested);
    }
    EXPECT_EQ(test::modeOf(path), c.modeAfter);
    EXPECT_EQ(file.Attributes(), c.refusal ? c.wordBefore : c.requested);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RamfsVolumeTable,
    testing::Values(
        RamfsCase{"ReadOnlyAsThePermission", 0644, 0, Bits::ReadOnly, nullptr, 0444},
        RamfsCase{"ClearReadOnly", 0444, Bits::ReadOnly, 0, nullptr, 0644},
        RamfsCase{"Hidden", 0644, 0, Bits::Hidden, "this file system cannot keep the hidden attribute", 0644},
        // Nothing of the change is made, read-only included.
        RamfsCase{"ReadOnlyAndSystem", 0644, 0, Bits::ReadOnly | Bits::System,
                  "this file system cannot keep the system attribute", 0644},
        RamfsCase{"ClearReadOnlySetArchive", 0444, Bits::ReadOnly, Bits::Archive,
                  "this file system cannot keep the archive attribute", 0444},
        // Clearing what the volume cannot have is no change at all.
        RamfsCase{"ClearHidden", 0644, 0, 0, nullptr, 0644}),
    test::CaseName());

} // namespace
} // namespace nerika
