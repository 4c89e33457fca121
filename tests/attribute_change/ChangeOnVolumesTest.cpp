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
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include "attribute_change/AttributeChange.h"
#include "attribute_change/ChangeForecast.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "platform/AttributeBits.h"
#include "platform/Failure.h"
#include "platform/FileSystemService.h"
#include "platform/NativeFileSystem.h"
#include "platform/posix/AttributeStore.h"
#include "platform/posix/PosixFileSystem.h"
#include "../platform/SambaRecordSamples.h"
#include "support/CaseName.h"
#include "support/Command.h"
#include "support/NtfsVolume.h"
#include "support/SambaServer.h"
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
    std::uint32_t on;
    std::uint32_t off;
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
            const std::uint32_t after = AttributeChange{asked.on, asked.off, asked.keep}.after(before);
            const bool keepable = (after & ~Bits::ReadOnly) == 0;

            const ChangeForecast forecast = ChangeForecast::of(path, {asked.on, asked.off, asked.keep});
            EXPECT_EQ(forecast.before, before);
            EXPECT_EQ(forecast.refusal.has_value(), !keepable);

            Failure failure;
            const bool changed = ChangeFileAttributes(path, {asked.on, asked.off, asked.keep}, failure);
            EXPECT_EQ(changed, keepable) << failure.text();
            // The permission, which is all this volume keeps, is the judge.
            const mode_t expected = keepable ? ((after & Bits::ReadOnly) ? 0444 : 0644) : start;
            EXPECT_EQ(modeOf(path) & 07777, expected);
            if (!keepable) {
                EXPECT_EQ(failure.path(), path);
                EXPECT_NE(failure.systemError().find("this file system cannot keep the"), std::string::npos)
                    << failure.systemError();
                EXPECT_EQ(failure, *forecast.refusal);
            }
        }
    }
    // Without user extended attributes no note of a group's write is kept:
    // clearing read-only gives write back as the creation mask allows.
    const std::string shared = mount.mountPoint + "/shared";
    ASSERT_EQ(runCommand({"sh", "-c", "printf data > \"$1\" && chmod 664 \"$1\"", "-", shared}).exitCode, 0);
    Failure failure;
    ASSERT_TRUE(ChangeFileAttributes(shared, {Bits::ReadOnly, 0, true}, failure)) << failure.text();
    EXPECT_EQ(modeOf(shared) & 07777, 0444u);
    ASSERT_TRUE(ChangeFileAttributes(shared, {0, Bits::ReadOnly, true}, failure)) << failure.text();
    EXPECT_EQ(modeOf(shared) & 07777, 0644u);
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
// A volume that takes a write and keeps something else (bindfs
// --chmod-ignore answers chmod with success and keeps the mode): the change
// reads the file back, reports the bit that did not stick and puts back what
// it wrote.

struct IgnoringCase {
    const char* name;
    Asked asked;
    // The reason of the failure, or nothing when the change is kept.
    const char* failure;
    // The record that the file holds afterwards (none when empty).
    const char* recordAfter;
    // The reason in the window's words.
    const char* japanese = nullptr;
};

const IgnoringCase IgnoringCases[] = {
    {"SetR", {"SetR", Bits::ReadOnly, 0},
     "this volume did not keep the read-only attribute; what was written to the file was put back", "",
     "このボリュームは読み取り専用属性を保ちませんでした（書き込んだ内容は元に戻しました）"},
    {"SetRH", {"SetRH", Bits::ReadOnly | Bits::Hidden, 0},
     "this volume did not keep the read-only attribute; what was written to the file was put back", "",
     "このボリュームは読み取り専用属性を保ちませんでした（書き込んだ内容は元に戻しました）"},
    {"SetH", {"SetH", Bits::Hidden, 0}, nullptr, "0x2"},
};

class ChmodIgnoringVolume : public testing::TestWithParam<IgnoringCase> {};

TEST_P(ChmodIgnoringVolume, ABitThatDidNotStickFailsAndIsPutBack)
{
    const IgnoringCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a volume needs root";
    if (test::findProgram("bindfs").empty())
        GTEST_SKIP() << "bindfs is not installed (scripts/install-deps.sh installs it)";
    ScratchMount mount;
    const test::CommandResult mounted = runCommand({"bindfs", "--chmod-ignore", mount.under, mount.mountPoint});
    ASSERT_EQ(mounted.exitCode, 0) << mounted.output;
    mount.mounted = true;
    posix::forgetStoreKinds();
    const std::string path = mount.mountPoint + "/f.txt";
    ASSERT_EQ(runCommand({"sh", "-c", "printf data > \"$1\" && chmod 644 \"$1\"", "-", path}).exitCode, 0);

    Failure failure;
    const bool changed = ChangeFileAttributes(path, {c.asked.on, c.asked.off, c.asked.keep}, failure);
    EXPECT_EQ(changed, c.failure == nullptr) << failure.text();
    if (c.failure) {
        EXPECT_EQ(failure.systemError(), c.failure);
        EXPECT_EQ(failure.reasonText(Failure::japaneseWords()), c.japanese);
    }
    // The folder under the mount is the judge: what the volume really holds.
    const std::string under = mount.under + "/f.txt";
    EXPECT_EQ(modeOf(under) & 07777, 0644u);
    char record[64] = {};
    const ssize_t length = ::getxattr(under.c_str(), "user.DOSATTRIB", record, sizeof record);
    EXPECT_EQ(std::string(record, length < 0 ? 0 : static_cast<std::size_t>(length)), c.recordAfter);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChmodIgnoringVolume, testing::ValuesIn(IgnoringCases), test::CaseName());

// ---------------------------------------------------------------------------
// What the program learnt of a volume goes with its mount: another volume
// mounted on the same folder in the same process (here bindfs, then ntfs-3g
// on an image file, both FUSE and likely to get the same device number) is
// read and written in its own store.

TEST(VolumeRemountedInOneProcess, TheNextReadAndWriteUseTheNewVolumesStore)
{
    if (!NtfsVolume::unavailableReason().empty())
        GTEST_SKIP() << NtfsVolume::unavailableReason();
    if (test::findProgram("bindfs").empty())
        GTEST_SKIP() << "bindfs is not installed (scripts/install-deps.sh installs it)";
    ScratchMount mount;
    const std::string image = mount.folder.path("ntfs.img");
    ASSERT_EQ(runCommand({"truncate", "-s", "16M", image}).exitCode, 0);
    ASSERT_EQ(runCommand({"mkntfs", "-F", "-Q", "-q", image}).exitCode, 0);

    ASSERT_EQ(runCommand({"bindfs", mount.under, mount.mountPoint}).exitCode, 0);
    mount.mounted = true;
    const std::string path = mount.mountPoint + "/f.bin";
    ASSERT_EQ(runCommand({"sh", "-c", "printf abc > \"$1\"", "-", path}).exitCode, 0);
    Failure failure;
    ASSERT_TRUE(ChangeFileAttributes(path, {Bits::Hidden, 0, true}, failure)) << failure.text();
    struct stat first {};
    ::stat(path.c_str(), &first);
    // What a run leaves: no folder held open, so that the volume can go.
    NativeFileSystem::closeCachedFolders();
    const test::CommandResult unmounted = runCommand({"umount", mount.mountPoint});
    ASSERT_EQ(unmounted.exitCode, 0) << unmounted.output;
    mount.mounted = false;

    const test::CommandResult mounted = runCommand({"ntfs-3g", image, mount.mountPoint});
    ASSERT_EQ(mounted.exitCode, 0) << mounted.output;
    mount.mounted = true;
    ASSERT_EQ(runCommand({"sh", "-c", "printf abc > \"$1\"", "-", path}).exitCode, 0);
    ASSERT_EQ(runCommand({"setfattr", "-n", "system.ntfs_attrib_be", "-v", "0x00000021", path}).exitCode, 0);
    struct stat second {};
    ::stat(path.c_str(), &second);
    SCOPED_TRACE(first.st_dev == second.st_dev ? "the same device number" : "another device number");
    // The program looks at the mount table at most every 20 ms.
    ::usleep(60000);

    EXPECT_EQ(FileSystemService().getfile(path).Attributes(), Bits::ReadOnly | Bits::Archive);
    ASSERT_TRUE(ChangeFileAttributes(path, {Bits::System, Bits::ReadOnly, true}, failure)) << failure.text();
    const test::CommandResult word = runCommand({"getfattr", "--absolute-names", "--only-values", "-n", "system.ntfs_attrib_be", path});
    EXPECT_EQ(word.output, std::string("\0\0\0\x24", 4));
    EXPECT_NE(runCommand({"getfattr", "-n", "user.DOSATTRIB", path}).exitCode, 0);
    NativeFileSystem::closeCachedFolders();
}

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
        const ChangeForecast forecast = ChangeForecast::of(path, {c.asked.on, c.asked.off, c.asked.keep});
        // ntfs-3g gives a new file the archive attribute.
        EXPECT_EQ(forecast.before, c.start | Bits::Archive);
        const std::uint32_t after = forecast.after;
        volume.setNtfsWord(twin, after == 0 ? 0x80 : after);

        EXPECT_EQ(forecast.refusal.has_value(), c.becomesSpecial);
        Failure failure;
        const bool changed = ChangeFileAttributes(path, {c.asked.on, c.asked.off, c.asked.keep}, failure);
        EXPECT_EQ(changed, !c.becomesSpecial) << failure.text();
        if (c.becomesSpecial) {
            EXPECT_NE(failure.systemError().find("ntfs-3g would show this"), std::string::npos) << failure.text();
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

// ---------------------------------------------------------------------------
// Read-only as every peer of a Samba share on ext4 reads it: Samba (its
// record, through allinfo), Linux programs and Wine (the write permission),
// and this program. A change that asks for read-only leaves all of them
// agreeing; a file that one of them sees read-only and another not needs
// the change even when this program's word reads as asked.

struct PeerCase {
    const char* name;
    // The record before (none when empty) and the mode.
    std::string record;
    mode_t mode;
    Asked asked;
    // What the program reads before, and what every peer reads after.
    std::uint32_t before;
    std::uint32_t after;
    // The permission afterwards.
    mode_t modeAfter;
    // What Samba shows afterwards where read-only was left and the peers
    // did not agree to begin with (-1: as `after`).
    long long sambaAfter = -1;
};

const PeerCase PeerCases[] = {
    // R by the permission alone (chmod a-w, or Wine): Samba shows no R until
    // the record says it too.
    {"PermissionAloneSetR", "", 0444, {"SetR", Bits::ReadOnly, 0}, Bits::ReadOnly, Bits::ReadOnly, 0444},
    {"PermissionAloneWithHiddenSetR", "0x2", 0444, {"SetR", Bits::ReadOnly, 0}, 0x3, 0x3, 0444},
    {"PermissionAloneWithHiddenClearR", "0x2", 0444, {"ClearR", 0, Bits::ReadOnly}, 0x3, 0x2, 0644},
    // R by the text record alone: Linux programs could still write it.
    {"RecordAloneSetR", "0x21", 0644, {"SetR", Bits::ReadOnly, 0}, 0x21, 0x21, 0444},
    {"RecordAloneClearR", "0x21", 0644, {"ClearR", 0, Bits::ReadOnly}, 0x21, 0x20, 0644},
    // Its group's write is noted beside the record: Samba reads the record alone.
    {"GroupWritableSetR", "", 0664, {"SetR", Bits::ReadOnly, 0}, 0, Bits::ReadOnly, 0444},
    // Samba's record without R on a file that no one can write: clearing R
    // gives write back, so that what Samba shows is true.
    {"SambaRecordPermissionAloneClearR", test::SambaV5HiddenArchive, 0444, {"ClearR", 0, Bits::ReadOnly}, 0x22, 0x22,
     0644},
    // Samba keeps R in its record alone and the file writable, so that its
    // clients can clear it again.
    {"SambaRecordSetR", test::SambaV5HiddenArchive, 0644, {"SetR", Bits::ReadOnly, 0}, 0x22, 0x23, 0644},
    // Left alone, read-only stays as each place holds it: Samba takes none
    // from the permission (smbd 4.17 shows a mode 0444 file without a
    // record as "normal").
    {"PermissionAloneUntouched", "", 0444, {"Nothing", 0, 0}, Bits::ReadOnly, Bits::ReadOnly, 0444, 0},
    {"PermissionAloneSetH", "", 0444, {"SetH", Bits::Hidden, 0}, Bits::ReadOnly, 0x3, 0444, 0x2},
    // valid_flags without the attribute flag: read, and kept, as Samba shows it.
    {"SambaRecordWithoutValidFlagSetA", test::SambaV5WithoutAttribute, 0644, {"SetA", Bits::Archive, 0}, 0x27, 0x27,
     0644},
};


TEST(ReadOnlyOnASambaShare, EveryPeerReadsWhatTheChangeReported)
{
    const std::string reason = test::SambaServer::unavailableReason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    test::SambaServer server;
    ASSERT_TRUE(server.running());
    const mode_t mask = ::umask(022);
    posix::forgetCreationMask();
    std::vector<std::string> names;
    for (const PeerCase& c : PeerCases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".txt";
        names.push_back(name);
        const std::string path = server.addLinuxFile(name);
        if (!c.record.empty())
            ASSERT_EQ(::setxattr(path.c_str(), "user.DOSATTRIB", c.record.data(), c.record.size(), 0), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);

        const ChangeForecast forecast = ChangeForecast::of(path, {c.asked.on, c.asked.off, c.asked.keep});
        EXPECT_EQ(forecast.before, c.before);
        Failure failure;
        EXPECT_TRUE(ChangeFileAttributes(path, {c.asked.on, c.asked.off, c.asked.keep}, failure)) << failure.text();
        EXPECT_EQ(modeOf(path) & 07777, c.modeAfter);
        EXPECT_EQ(ChangeForecast::of(path, {0, 0, true}).before, c.after);
    }
    const std::vector<std::int64_t> seen = server.attributesSeenByClient(names);
    for (std::size_t i = 0; i < std::size(PeerCases); ++i) {
        SCOPED_TRACE(PeerCases[i].name);
        const PeerCase& c = PeerCases[i];
        EXPECT_EQ(seen[i] & Bits::All, c.sambaAfter < 0 ? c.after : static_cast<std::uint32_t>(c.sambaAfter));
    }
    ::umask(mask);
    posix::forgetCreationMask();
}

// ---------------------------------------------------------------------------
// Clearing read-only gives write back to every writer the file had: the
// users and groups named in its ACL write again (the ACL's mask is the group
// bits of the mode).

struct AclCase {
    const char* name;
    const char* acl;
    mode_t mode;
    // Whether nobody (in nogroup) writes again after --clear R.
    bool namedUserWritesAgain;
    mode_t modeAfter;
};

const AclCase AclCases[] = {
    {"NamedUserWriter", "u:nobody:rw", 0644, true, 0664},
    {"NamedGroupWriter", "g:nogroup:rw", 0644, true, 0664},
    {"NamedUserReader", "u:nobody:r", 0644, false, 0644},
    // A writer that the mask locks out stays locked out.
    {"NamedUserWriterLockedOutByTheMask", "u:nobody:rw,m::r", 0644, false, 0644},
    {"NamedGroupWriterLockedOutByTheMask", "g:nogroup:rw,m::r", 0644, false, 0644},
    // The others' write, which no ACL names, comes back from the note.
    {"NamedUserWriterAndOthers", "u:nobody:rw", 0666, true, 0666},
};

class ReadOnlyWithAcls : public testing::TestWithParam<AclCase> {};

TEST_P(ReadOnlyWithAcls, ClearingReadOnlyGivesTheNamedWritersTheirWriteBack)
{
    const AclCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "a write by another user needs root";
    for (const char* tool : {"setfacl", "getfacl", "setpriv"})
        if (test::findProgram(tool).empty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    test::TempTree tree;
    ::chmod(tree.root().c_str(), 0755);
    const std::string path = tree.addFile("shared.txt", "data");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const test::CommandResult set = runCommand({"setfacl", "-m", c.acl, path});
    if (set.exitCode != 0 && set.output.find("ot supported") != std::string::npos)
        GTEST_SKIP() << "no ACLs on " << tree.root();
    ASSERT_EQ(set.exitCode, 0) << set.output;
    const mode_t mask = ::umask(022);
    posix::forgetCreationMask();
    const auto nobodyWrites = [&] {
        return runCommand({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sh", "-c",
                           "printf more >> \"$1\"", "-", path})
                   .exitCode
            == 0;
    };

    Failure failure;
    ASSERT_TRUE(ChangeFileAttributes(path, {Bits::ReadOnly, 0, true}, failure)) << failure.text();
    EXPECT_EQ(modeOf(path) & 0222, 0u);
    EXPECT_FALSE(nobodyWrites());
    ASSERT_TRUE(ChangeFileAttributes(path, {0, Bits::ReadOnly, true}, failure)) << failure.text();
    EXPECT_EQ(modeOf(path) & 07777, c.modeAfter);
    EXPECT_EQ(nobodyWrites(), c.namedUserWritesAgain);
    const test::CommandResult acl = runCommand({"getfacl", "--omit-header", path});
    EXPECT_NE(acl.output.find(std::string("mask::") + ((c.modeAfter & S_IWGRP) ? "rw-" : "r--")), std::string::npos)
        << acl.output;
    ::umask(mask);
    posix::forgetCreationMask();
}

INSTANTIATE_TEST_SUITE_P(Acls, ReadOnlyWithAcls, testing::ValuesIn(AclCases), test::CaseName());

} // namespace
} // namespace nerika
