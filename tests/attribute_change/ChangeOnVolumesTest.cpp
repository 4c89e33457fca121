// The change of one file on real volumes, judged by what the volume's other
// readers see afterwards: a change is made whole or not at all, and never
// makes a file something other than a regular file.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "attribute_change/AttributeChangeRule.h"
#include "attribute_change/ChangeForecast.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "platform/AttributeBits.h"
#include "platform/FailureReason.h"
#include "platform/posix/AttributeStore.h"
#include "platform/posix/PosixFileSystem.h"
#include "support/CaseName.h"
#include "support/Command.h"
#include "support/NtfsVolume.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

namespace Bits = AttributeBits;
using test::NtfsVolume;
using test::runCommand;

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

// An asked change: the masks and the keep flag of a run.
struct Asked {
    const char* name;
    std::int16_t on;
    std::int16_t off;
    bool keep = true;
};

const Asked AskedChanges[] = {
    {"SetR", Bits::ReadOnly, 0},
    {"ClearR", 0, Bits::ReadOnly},
    {"SetH", Bits::Hidden, 0},
    {"SetRH", Bits::ReadOnly | Bits::Hidden, 0},
    {"ClearRSetA", Bits::Archive, Bits::ReadOnly},
    {"SetSClearR", Bits::System, Bits::ReadOnly},
    {"SetAll", Bits::All, 0},
    {"ClearH", 0, Bits::Hidden},
    {"OnlyR", Bits::ReadOnly, 0, false},
    {"Nothing", 0, 0, false},
};

// ---------------------------------------------------------------------------
// Volumes that keep no user extended attributes: read-only alone is kept, as
// the permission; a change that asks for any other bit fails before anything
// of it is written, read-only included.

struct ScratchMount {
    test::TempTree folder;
    std::string mountPoint = folder.addFolder("mnt");
    std::string under = folder.addFolder("under");
    bool mounted = false;
    std::string error;

    ~ScratchMount()
    {
        if (!mounted)
            return;
        posix::forgetFolders();
        if (runCommand({"umount", mountPoint}).exitCode != 0)
            runCommand({"umount", "--lazy", mountPoint});
        posix::forgetStoreKinds();
    }
};

struct NoRecordVolume {
    const char* name;
    // The command that mounts the volume on the mount point (a folder
    // `under` is there for volumes that show another folder).
    std::vector<std::string> (*command)(const ScratchMount&);
    const char* program;
};

class NoRecordVolumes : public testing::TestWithParam<NoRecordVolume> {};

TEST_P(NoRecordVolumes, ReadOnlyAloneIsKeptAndAnyOtherChangeLeavesTheFileAsItWas)
{
    const NoRecordVolume& volume = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a volume needs root";
    if (test::findProgram(volume.program).empty())
        GTEST_SKIP() << volume.program << " is not installed (scripts/install-deps.sh installs it)";
    ScratchMount mount;
    const test::CommandResult mounted = runCommand(volume.command(mount));
    if (mounted.exitCode != 0 && mounted.output.find("ermission") != std::string::npos)
        GTEST_SKIP() << "mounting is not allowed here: " << mounted.output;
    ASSERT_EQ(mounted.exitCode, 0) << mounted.output;
    mount.mounted = true;
    posix::forgetStoreKinds();
    const mode_t mask = ::umask(022);
    posix::forgetCreationMask();

    for (const mode_t start : {mode_t{0644}, mode_t{0444}}) {
        for (const Asked& asked : AskedChanges) {
            SCOPED_TRACE(std::string(asked.name) + (start == 0444 ? " on a read-only file" : " on a writable file"));
            const std::string path = mount.mountPoint + "/" + asked.name + (start == 0444 ? "-R" : "");
            ASSERT_EQ(runCommand({"sh", "-c", "printf data > \"$1\" && chmod \"$2\" \"$1\"", "-", path,
                                  start == 0444 ? "444" : "644"})
                          .exitCode,
                      0);
            const std::uint32_t before = start == 0444 ? Bits::ReadOnly : 0;
            const std::uint32_t after = AttributeChangeRule::attributesAfter(before, asked.on, asked.off, asked.keep);
            const bool keepable = (after & ~Bits::ReadOnly) == 0;

            const ChangeForecast forecast = ChangeForecast::of(path, asked.on, asked.off, asked.keep);
            EXPECT_EQ(forecast.before, before);
            EXPECT_EQ(forecast.refusal.has_value(), !keepable);

            FailureReason failure;
            const bool changed = ChangeFileAttributes(path, asked.on, asked.off, asked.keep, failure);
            EXPECT_EQ(changed, keepable) << failure.text();
            // The permission, which is all this volume keeps, is the judge.
            const mode_t expected = keepable ? ((after & Bits::ReadOnly) ? 0444 : 0644) : start;
            EXPECT_EQ(modeOf(path) & 07777, expected);
            if (!keepable) {
                EXPECT_EQ(failure.path, path);
                EXPECT_NE(failure.systemError.find("this file system cannot keep the"), std::string::npos)
                    << failure.systemError;
                EXPECT_EQ(failure, *forecast.refusal);
            }
        }
    }
    ::umask(mask);
    posix::forgetCreationMask();
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, NoRecordVolumes,
    testing::Values(
        NoRecordVolume{"Ramfs",
                       [](const ScratchMount& m) {
                           return std::vector<std::string>{"mount", "-t", "ramfs", "none", m.mountPoint};
                       },
                       "mount"},
        NoRecordVolume{"BindfsWithoutExtendedAttributes",
                       [](const ScratchMount& m) {
                           return std::vector<std::string>{"bindfs", "--xattr-none", m.under, m.mountPoint};
                       },
                       "bindfs"}),
    test::CaseName());

// ---------------------------------------------------------------------------
// ntfs-3g shows a file with the system attribute as a FIFO, a socket, a
// device or a link when its size and first bytes say so: such a change is
// refused for that file, and every other is made. Each row is also measured
// on a twin file given the same word from outside, so that the table shows
// where ntfs-3g itself makes the file something else.

struct SpecialCase {
    const char* name;
    std::string content;
    std::uint32_t start;
    Asked asked;
    // Whether ntfs-3g would show the file as something else after the change.
    bool becomesSpecial;
};

std::string intx(const char* magic, std::size_t size)
{
    std::string content(magic, 8);
    content.resize(size, 'x');
    return content;
}

const SpecialCase SpecialCases[] = {
    {"Empty", "", 0, {"SetS", Bits::System, 0}, true},
    {"OneByte", "a", 0, {"SetS", Bits::System, 0}, true},
    {"TwoBytes", "ab", 0, {"SetS", Bits::System, 0}, false},
    {"ManyBytes", std::string(4096, 'z'), 0, {"SetS", Bits::System, 0}, false},
    {"EmptyAndHidden", "", Bits::Hidden, {"SetS", Bits::System, 0}, false},
    {"EmptyWithSystemLosingHidden", "", Bits::Hidden | Bits::System, {"ClearH", 0, Bits::Hidden}, true},
    {"EmptyLosingSystemAndHidden", "", Bits::Hidden | Bits::System, {"ClearHS", 0, Bits::Hidden | Bits::System},
     false},
    {"OneByteReadOnly", "a", 0, {"SetR", Bits::ReadOnly, 0}, false},
    {"CharacterDevice", intx("IntxCHR\0", 24), 0, {"SetS", Bits::System, 0}, true},
    {"BlockDeviceHidden", intx("IntxBLK\0", 24), Bits::Hidden, {"SetS", Bits::System, 0}, true},
    {"DeviceHeadTooLong", intx("IntxCHR\0", 25), 0, {"SetS", Bits::System, 0}, false},
    {"LinkShortest", intx("IntxLNK\1", 9), 0, {"SetS", Bits::System, 0}, true},
    {"LinkLongest", intx("IntxLNK\1", 8200), 0, {"SetS", Bits::System, 0}, true},
    {"LinkTooLong", intx("IntxLNK\1", 8201), 0, {"SetS", Bits::System, 0}, false},
    {"LinkHeadAlone", intx("IntxLNK\1", 8), 0, {"SetS", Bits::System, 0}, false},
};

struct MountOptions {
    const char* name;
    const char* options;
};

class Ntfs3gSpecialFiles : public testing::TestWithParam<MountOptions> {};

TEST_P(Ntfs3gSpecialFiles, SystemIsRefusedWhereItWouldMakeTheFileSomethingElse)
{
    const std::string reason = NtfsVolume::unavailableReason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    NtfsVolume volume(NtfsVolume::Driver::Ntfs3g, GetParam().options);
    ASSERT_TRUE(volume.mounted());
    posix::forgetStoreKinds();

    std::vector<std::uint32_t> expectedWords;
    for (const SpecialCase& c : SpecialCases) {
        SCOPED_TRACE(c.name);
        const std::string path = volume.addFile(std::string(c.name) + ".bin", c.content);
        const std::string twin = volume.addFile(std::string("twin-") + c.name + ".bin", c.content);
        volume.setNtfsWord(path, c.start | Bits::Archive);
        volume.setNtfsWord(twin, c.start | Bits::Archive);
        const ChangeForecast forecast = ChangeForecast::of(path, c.asked.on, c.asked.off, c.asked.keep);
        // ntfs-3g gives a new file the archive attribute.
        EXPECT_EQ(forecast.before, c.start | Bits::Archive);
        const std::uint32_t after = forecast.after;
        volume.setNtfsWord(twin, after == 0 ? 0x80 : after);

        EXPECT_EQ(forecast.refusal.has_value(), c.becomesSpecial);
        FailureReason failure;
        const bool changed = ChangeFileAttributes(path, c.asked.on, c.asked.off, c.asked.keep, failure);
        EXPECT_EQ(changed, !c.becomesSpecial) << failure.text();
        if (c.becomesSpecial) {
            EXPECT_NE(failure.systemError.find("ntfs-3g would show this"), std::string::npos) << failure.text();
            ASSERT_TRUE(forecast.refusal);
            EXPECT_EQ(failure, *forecast.refusal);
        }
        expectedWords.push_back(c.becomesSpecial ? forecast.before : after);
    }

    // What ntfs-3g shows once it reads the files afresh, and what the
    // volume holds for Windows.
    volume.unmount();
    for (std::size_t i = 0; i < std::size(SpecialCases); ++i) {
        const SpecialCase& c = SpecialCases[i];
        SCOPED_TRACE(c.name);
        const std::int64_t word = volume.ntfsinfoWord(std::string(c.name) + ".bin");
        EXPECT_EQ(word & Bits::All, expectedWords[i]);
    }
    volume.remount();
    for (const SpecialCase& c : SpecialCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(S_ISREG(modeOf(volume.path(std::string(c.name) + ".bin"))));
        EXPECT_EQ(S_ISREG(modeOf(volume.path(std::string("twin-") + c.name + ".bin"))), !c.becomesSpecial)
            << "ntfs-3g shows the twin as mode " << std::oct << modeOf(volume.path(std::string("twin-") + c.name + ".bin"));
    }
}

INSTANTIATE_TEST_SUITE_P(Options, Ntfs3gSpecialFiles,
                         testing::Values(MountOptions{"Default", ""},
                                         MountOptions{"WithoutStreams", "streams_interface=none"},
                                         MountOptions{"WindowsStreams", "streams_interface=windows"},
                                         MountOptions{"Permissions", "permissions"},
                                         MountOptions{"PosixLinkCounts", "posix_nlink"},
                                         MountOptions{"WindowsNames", "windows_names"}),
                         test::CaseName());

} // namespace
} // namespace nerika
