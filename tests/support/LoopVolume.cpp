/*
 * Stacks a tmpfs, an image file and a loop-mounted ext4, and takes the upper layers down again in
 * the destructor. Construction runs strictly upwards, because each step uses what the one before
 * made. A step that fails stores its reason and returns, and the destructor goes by m_mounted and
 * m_device to see how far it got.
 */
#include "support/LoopVolume.h"

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/Command.h"

namespace nerika::test {

LoopVolume::LoopVolume(std::size_t backingBytes, std::size_t volumeBytes)
    : m_backing(std::make_unique<SmallTmpfs>(backingBytes))
{
    if (!m_backing->mounted()) {
        m_whyNot = m_backing->whyNot();
        return;
    }
    const std::string image = m_backing->path("volume.img");
    const CommandResult made = runCommand({"truncate", "-s", std::to_string(volumeBytes), image});
    const CommandResult formatted = made.exitCode == 0
        ? runCommand({"mkfs.ext4", "-q", "-F", "-O", "^has_journal", "-E", "lazy_itable_init=0,lazy_journal_init=0", image})
        : made;
    if (formatted.exitCode != 0) {
        m_whyNot = "cannot make the image: " + formatted.output;
        return;
    }
    const CommandResult attached = runCommand({"losetup", "--find", "--show", image});
    if (attached.exitCode != 0) {
        m_whyNot = "losetup: " + attached.output;
        return;
    }
    // losetup prints the device with a line end: "/dev/loop3\n" becomes "/dev/loop3".
    m_device = attached.output.substr(0, attached.output.find('\n'));
    m_root = m_backing->path("mounted");
    ::mkdir(m_root.c_str(), 0755);
    if (::mount(m_device.c_str(), m_root.c_str(), "ext4", 0, nullptr) != 0) {
        m_whyNot = std::string("mount ext4: ") + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

LoopVolume::~LoopVolume()
{
    // Mount first, then loop device; m_backing is destroyed after this body, so the image outlives
    // both.
    if (m_mounted)
        ::umount2(m_root.c_str(), MNT_DETACH);
    if (!m_device.empty())
        runCommand({"losetup", "-d", m_device});
}

std::string LoopVolume::path(std::string_view relative) const
{
    return m_root + "/" + std::string(relative);
}

} // namespace nerika::test
