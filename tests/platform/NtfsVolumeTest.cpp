// Attributes on a real NTFS volume: the bits live in the volume's own
// attribute word, where Windows reads them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "PosixFileHelpers.h"
#include "SambaRecordSamples.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/AttributeCombinations.h"
#include "support/CaseName.h"
#include "support/NtfsVolume.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

namespace Bits = AttributeBits;
using test::NtfsVolume;

using test::attributeCombination;

// What the volume's word holds for a file with these bits: NTFS writes
// "normal" (0x80) for a file with none.
std::int64_t ntfsWordFor(std::uint32_t bits)
{
    return bits == 0 ? 0x80 : bits;
}

struct DriverCase {
    const char* name;
    NtfsVolume::Driver driver;
    const char* options = "";
};

class NtfsVolumeTable : public testing::TestWithParam<DriverCase> {};

TEST_P(NtfsVolumeTable, SixteenCombinationsLiveInTheVolumesOwnWord)
{
    const std::string reason = NtfsVolume::unavailableReason(GetParam().driver);
    if (!reason.empty())
        GTEST_SKIP() << reason;
    NtfsVolume volume(GetParam().driver, GetParam().options);
    ASSERT_TRUE(volume.mounted());
    const FileSystemService fileSystem;

    mode_t modes[16];
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const std::string path = volume.addFile("c" + std::to_string(i) + ".txt", "data");
        const File file = fileSystem.getfile(path);
        // A new file on NTFS is an archive.
        ASSERT_EQ(file.Attributes() & Bits::All, Bits::Archive);
        modes[i] = test::modeOf(path);
        file.setAttributes(attributeCombination(i));
        EXPECT_EQ(file.Attributes(), attributeCombination(i));
        EXPECT_EQ(volume.ntfsWord(path), ntfsWordFor(attributeCombination(i)));
        // Read-only is the word's bit, not a permission.
        if (GetParam().driver == NtfsVolume::Driver::Ntfs3g) {
            EXPECT_EQ(test::modeOf(path), modes[i]);
        }
        // Nothing went into a named stream that Windows would ignore.
        EXPECT_FALSE(test::recordOf(path));
    }
    // And back from every combination to none, and to all four.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const std::string path = volume.path("c" + std::to_string(i) + ".txt");
        fileSystem.getfile(path).setAttributes(0);
        EXPECT_EQ(volume.ntfsWord(path), 0x80);
        fileSystem.getfile(path).setAttributes(attributeCombination(i));
    }

    volume.unmount();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // On disk a file without bits has none ("normal" is how ntfs-3g shows it).
        EXPECT_EQ(volume.ntfsinfoWord("c" + std::to_string(i) + ".txt"), attributeCombination(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, NtfsVolumeTable,
                         testing::Values(DriverCase{"Ntfs3g", NtfsVolume::Driver::Ntfs3g},
                                         // No named streams: user.* attributes cannot be kept at all.
                                         DriverCase{"Ntfs3gWithoutStreams", NtfsVolume::Driver::Ntfs3g,
                                                    "streams_interface=none"},
                                         DriverCase{"KernelNtfs3", NtfsVolume::Driver::KernelNtfs3}),
                         test::CaseName());

class NtfsVolumeTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (NtfsVolume::unavailableReason().empty())
            s_volume = std::make_unique<NtfsVolume>();
    }
    static void TearDownTestSuite() { s_volume.reset(); }

    void SetUp() override
    {
        const std::string reason = NtfsVolume::unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        ASSERT_TRUE(s_volume && s_volume->mounted());
    }

    NtfsVolume& volume() { return *s_volume; }

    static std::unique_ptr<NtfsVolume> s_volume;
};

std::unique_ptr<NtfsVolume> NtfsVolumeTest::s_volume;

TEST_F(NtfsVolumeTest, AttributesSetOutsideAreReadAndOtherBitsKept)
{
    const std::string path = volume().addFile("outside.txt");
    // Hidden, system and "not content indexed" (0x2000), as Windows might leave them.
    volume().setNtfsWord(path, 0x2006);
    const File file = FileSystemService().getfile(path);
    EXPECT_EQ(file.Attributes(), 0x2006u);

    file.setAttributes(0x2006 | Bits::ReadOnly | Bits::Archive);
    EXPECT_EQ(volume().ntfsWord(path), 0x2027);
    file.setAttributes(0x2000);
    EXPECT_EQ(volume().ntfsWord(path), 0x2000);
    EXPECT_EQ(file.Attributes(), 0x2000u);
}

TEST_F(NtfsVolumeTest, NormalFileReadsWithoutBits)
{
    const std::string path = volume().addFile("normal.txt");
    volume().setNtfsWord(path, 0);
    ASSERT_EQ(volume().ntfsWord(path), 0x80);
    EXPECT_EQ(FileSystemService().getfile(path).Attributes(), 0u);
}

// A copy that the system attribute would make a FIFO, socket, device or link
// on ntfs-3g is made without it, and named with what it would have been.
TEST_F(NtfsVolumeTest, CopyLeavesOffTheSystemAttributeWhereItWouldMakeTheCopySomethingElse)
{
    test::TempTree tree;
    // An empty __init__.py with the system attribute, in a text record, and
    // an Interix device head of 24 bytes with system and hidden.
    const std::string empty = tree.addFile("src/__init__.py", "");
    test::setRecord(empty, "0x4");
    const std::string device = tree.addFile("src/sub/dev", std::string("IntxCHR\0", 8) + std::string(16, 'x'));
    test::setRecord(device, "0x6");
    test::setRecord(tree.addFile("src/kept.txt", "kept"), "0x4");
    const FileSystemService fileSystem;
    const std::string onVolume = volume().path("special");
    fileSystem.createfolder(onVolume);
    CopyReport report;
    fileSystem.copyfolder(tree.path("src"), onVolume, &report);

    EXPECT_TRUE(report.leftOut.empty());
    EXPECT_EQ(report.withoutSystem, (std::vector<CopyReport::WithoutSystem>{
                                        {empty, CopyReport::Special::Fifo}, {device, CopyReport::Special::Device}}));
    for (const char* name : {"/__init__.py", "/sub/dev", "/kept.txt"}) {
        struct stat st;
        ASSERT_EQ(::lstat((onVolume + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    }
    EXPECT_EQ(volume().ntfsWord(onVolume + "/__init__.py"), 0x80);
    EXPECT_EQ(volume().ntfsWord(onVolume + "/sub/dev"), Bits::Hidden);
    EXPECT_EQ(volume().ntfsWord(onVolume + "/kept.txt"), Bits::System);
    EXPECT_EQ(test::contentOf(onVolume + "/sub/dev"), test::contentOf(device));
}

TEST_F(NtfsVolumeTest, CopyOntoTheVolumeAndBackKeepsTheFourBits)
{
    test::TempTree tree;
    // On ext4: read-only in the permission alone, a text record, and a
    // record that Samba wrote.
    const std::string readOnly = tree.addFile("src/readonly.txt", "r");
    test::setMode(readOnly, 0444);
    test::setRecord(tree.addFile("src/hidden.txt", "h"), "0x22");
    test::setRecord(tree.addFile("src/sub/samba.txt", "s"), test::Samba5HiddenSystem);
    // More than one byte: ntfs-3g shows a system file of 0 or 1 bytes as a
    // FIFO or a socket (Interix's convention).
    tree.addFile("src/plain.txt", "plain data");

    const FileSystemService fileSystem;
    const std::string onVolume = volume().path("copy");
    fileSystem.createfolder(onVolume);
    fileSystem.copyfolder(tree.path("src"), onVolume);

    EXPECT_EQ(volume().ntfsWord(onVolume + "/readonly.txt"), Bits::ReadOnly);
    EXPECT_EQ(volume().ntfsWord(onVolume + "/hidden.txt"), Bits::Hidden | Bits::Archive);
    EXPECT_EQ(volume().ntfsWord(onVolume + "/sub/samba.txt"), Bits::Hidden | Bits::System);
    EXPECT_EQ(volume().ntfsWord(onVolume + "/plain.txt"), 0x80);
    for (const char* name : {"/readonly.txt", "/hidden.txt", "/sub/samba.txt", "/plain.txt"})
        EXPECT_FALSE(test::recordOf(onVolume + name)) << name;
    EXPECT_EQ(test::contentOf(onVolume + "/sub/samba.txt"), "s");

    // And back onto ext4: a record and, for read-only, the permission.
    volume().setNtfsWord(onVolume + "/plain.txt", Bits::System | Bits::ReadOnly);
    fileSystem.createfolder(tree.path("back"));
    fileSystem.copyfolder(onVolume, tree.path("back"));
    EXPECT_EQ(fileSystem.getfile(tree.path("back/readonly.txt")).Attributes(), Bits::ReadOnly);
    EXPECT_EQ(test::modeOf(tree.path("back/readonly.txt")) & 0222, 0u);
    EXPECT_EQ(fileSystem.getfile(tree.path("back/hidden.txt")).Attributes(), Bits::Hidden | Bits::Archive);
    EXPECT_EQ(test::recordOf(tree.path("back/hidden.txt")), "0x22");
    EXPECT_EQ(fileSystem.getfile(tree.path("back/sub/samba.txt")).Attributes(), Bits::Hidden | Bits::System);
    EXPECT_EQ(fileSystem.getfile(tree.path("back/plain.txt")).Attributes(), Bits::System | Bits::ReadOnly);
    EXPECT_EQ(test::modeOf(tree.path("back/plain.txt")) & 0222, 0u);
}

} // namespace
} // namespace nerika
