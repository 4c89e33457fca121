/*
 * Sets up an NTFS image behind a loop device, mounts it through one of two drivers, and reads or
 * writes the attribute words of its files with outside tools. The constructor makes the image,
 * attaches it and leaves the mounting to remount(), so that first and later mounts take the same
 * path. m_mounted and m_device record how far that came, and unmount() and the destructor go by
 * them. Words are read through the mount by ntfsWord() and straight from the device by
 * ntfsinfoWord(), which is why the latter belongs after unmount().
 */
#include "NtfsVolume.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Command.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika::test {

namespace {

// Lines of /proc/filesystems read "nodev\tname" or "\tname", so the name is compared with the end
// of the line and must follow a tab or fill the line. "\tntfs3" matches "ntfs3"; a longer name
// that merely ends in it does not.
bool kernelHas(const std::string& fileSystem)
{
    std::ifstream known("/proc/filesystems");
    std::string line;
    while (std::getline(known, line))
        if (line.size() >= fileSystem.size() && line.compare(line.size() - fileSystem.size(), fileSystem.size(), fileSystem) == 0
            && (line.size() == fileSystem.size() || line[line.size() - fileSystem.size() - 1] == '\t'))
            return true;
    return false;
}

} // namespace

std::string NtfsVolume::unavailableReason(Driver driver)
{
    if (::geteuid() != 0)
        return "an NTFS volume needs root (loop device and mount)";
    for (const char* tool : {"mkntfs", "ntfs-3g", "ntfsinfo", "losetup", "getfattr", "setfattr", "mount", "umount"})
        if (findProgram(tool).empty())
            return std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
    if (::access("/dev/loop-control", R_OK | W_OK) != 0)
        return "no loop devices here (/dev/loop-control is missing)";
    if (driver == Driver::Ntfs3g && ::access("/dev/fuse", R_OK | W_OK) != 0)
        return "/dev/fuse is missing";
    if (driver == Driver::KernelNtfs3 && !kernelHas("ntfs3"))
        return "this kernel has no ntfs3 driver";
    return {};
}

// The image and mount point paths come from m_folder, which must therefore stay declared before
// them in the class.
NtfsVolume::NtfsVolume(Driver driver, std::string options)
    : m_driver(driver)
    , m_options(std::move(options))
    , m_image(m_folder.path("volume.img"))
    , m_mountPoint(m_folder.addFolder("mnt"))
{
    {
        // Creates the empty file that truncate() then sizes; truncate() does not create one.
        std::ofstream image(m_image, std::ios::binary);
    }
    // 64 << 20 is 67108864 bytes, 64 MiB.
    if (::truncate(m_image.c_str(), 64 << 20) != 0) {
        ADD_FAILURE() << "cannot size " << m_image;
        return;
    }
    const CommandResult made = runCommand({"mkntfs", "-F", "-Q", "-q", "-L", "NERIKA", m_image});
    if (made.exitCode != 0) {
        ADD_FAILURE() << "mkntfs: " << made.output;
        return;
    }
    const CommandResult attached = runCommand({"losetup", "--find", "--show", m_image});
    if (attached.exitCode != 0) {
        ADD_FAILURE() << "losetup: " << attached.output;
        return;
    }
    m_device = attached.output.substr(0, attached.output.find('\n'));
    remount();
}

// The device can be released only once the file system on it is gone, so unmounting comes first.
NtfsVolume::~NtfsVolume()
{
    unmount();
    if (!m_device.empty())
        runCommand({"losetup", "--detach", m_device});
}

void NtfsVolume::remount()
{
    // Makes a second call harmless, with no second mount on top of the first.
    if (m_mounted)
        return;
    std::vector<std::string> command = m_driver == Driver::Ntfs3g
        ? std::vector<std::string>{"ntfs-3g", m_device, m_mountPoint}
        : std::vector<std::string>{"mount", "-t", "ntfs3", m_device, m_mountPoint};
    if (!m_options.empty()) {
        command.push_back("-o");
        command.push_back(m_options);
    }
    const CommandResult mountedNow = runCommand(command);
    if (mountedNow.exitCode != 0) {
        ADD_FAILURE() << "mounting " << m_device << ": " << mountedNow.output;
        return;
    }
    m_mounted = true;
}

void NtfsVolume::unmount()
{
    if (!m_mounted)
        return;
    // The folders that this thread's walks keep open would hold the volume.
    posix::forgetFolders();
    // Another program looking through the temporary folder at that moment
    // (tests run side by side) holds it for a moment: try again a while.
    CommandResult result = runCommand({"umount", m_mountPoint});
    // Up to 40 more tries with 50 ms before each, about two seconds of waiting.
    for (int attempt = 0; result.exitCode != 0 && attempt < 40; ++attempt) {
        ::usleep(50000);
        result = runCommand({"umount", m_mountPoint});
    }
    if (result.exitCode != 0) {
        // Something still holds the volume: detach it lazily so that it goes
        // as soon as it is free, and say so.
        ADD_FAILURE() << "umount " << m_mountPoint << ": " << result.output;
        runCommand({"umount", "--lazy", m_mountPoint});
    }
    // Cleared after a lazy detach too, so that the destructor does not unmount again and remount()
    // may try.
    m_mounted = false;
    // ntfs-3g may still be writing the volume out after umount returned; it
    // holds the device exclusively until it is done.
    for (int attempt = 0; attempt < 500; ++attempt) {
        // On a block device, O_EXCL without O_CREAT fails while another holder has it exclusively.
        // Success therefore means that the writing is over; the wait ends after 500 tries of 10
        // ms, about five seconds.
        const int fd = ::open(m_device.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        ::usleep(10000);
    }
}

std::string NtfsVolume::path(std::string_view relative) const
{
    return m_mountPoint + "/" + std::string(relative);
}

std::string NtfsVolume::addFile(std::string_view relative, std::string_view content) const
{
    const std::string full = path(relative);
    // For "a/b/c.txt" this makes "a", then "a/b". A folder that exists already makes mkdir fail,
    // which is ignored.
    for (std::size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', slash + 1))
        ::mkdir(path(relative.substr(0, slash)).c_str(), 0777);
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full;
}

std::int64_t NtfsVolume::ntfsWord(const std::string& filePath) const
{
    const CommandResult result
        = runCommand({"getfattr", "--absolute-names", "--only-values", "-n", "system.ntfs_attrib_be", filePath});
    if (result.exitCode != 0 || result.output.size() != 4)
        return -1;
    // The value is four raw bytes, highest first: 00 00 00 22 gives 0x22. Unsigned bytes keep
    // values from 0x80 up from being sign-extended, and the 64-bit result leaves -1 free for
    // failure.
    std::uint32_t word = 0;
    for (unsigned char c : result.output)
        word = word << 8 | c;
    return word;
}

void NtfsVolume::setNtfsWord(const std::string& filePath, std::uint32_t word) const
{
    char value[16];
    // 0x22 becomes "0x00000022", which setfattr takes as the bytes 00 00 00 22, the order that
    // ntfsWord() reads.
    std::snprintf(value, sizeof value, "0x%08x", static_cast<unsigned>(word));
    const CommandResult result = runCommand({"setfattr", "-n", "system.ntfs_attrib_be", "-v", value, filePath});
    EXPECT_EQ(result.exitCode, 0) << "setfattr " << filePath << ": " << result.output;
}

std::int64_t NtfsVolume::ntfsinfoWord(std::string_view relative) const
{
    const CommandResult result = runCommand({"ntfsinfo", "-F", "/" + std::string(relative), m_device});
    if (result.exitCode != 0)
        return -1;
    // The first "File attributes:" line is $STANDARD_INFORMATION's, where
    // Windows keeps the attributes: "File attributes:  HIDDEN ARCHIVE (0x00000022)".
    const std::size_t line = result.output.find("File attributes:");
    if (line == std::string::npos)
        return -1;
    const std::size_t open = result.output.find("(0x", line);
    const std::size_t end = result.output.find('\n', line);
    // Refuses a parenthesis found on a later line. Without a line end, `end` is npos, the largest
    // value, and the check still holds.
    if (open == std::string::npos || open > end)
        return -1;
    // Starts after the parenthesis; base 16 accepts the "0x" and stops at ")".
    return std::strtoll(result.output.c_str() + open + 1, nullptr, 16);
}

} // namespace nerika::test
