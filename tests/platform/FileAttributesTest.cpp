#include "platform/FileSystemService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "PosixFileHelpers.h"
#include "SambaRecordSamples.h"
#include "platform/AttributeBits.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::TempTree;
using test::bytes;
namespace Bits = AttributeBits;

// One write of an attribute word to a real file with a given mode and record.
struct WriteCase {
    const char* name;
    mode_t modeBefore;
    std::optional<std::string> recordBefore;
    std::uint32_t readBefore;
    std::uint32_t written;
    mode_t modeAfter;
    std::optional<std::string> recordAfter;
    std::uint32_t readAfter;
};

class AttributeWrite : public testing::TestWithParam<WriteCase> {
protected:
    // Clearing read-only gives write permission back as the mask allows.
    test::ScopedUmask mask{022};
    TempTree tree;
    FileSystemService fs;
};

TEST_P(AttributeWrite, KeepsRecordAndPermissionsInStep)
{
    const WriteCase& c = GetParam();
    const std::string path = tree.addFile("f.txt", "content");
    if (c.recordBefore)
        test::setRecord(path, *c.recordBefore);
    test::setMode(path, c.modeBefore);

    const File file = fs.getfile(path);
    EXPECT_EQ(file.Attributes(), c.readBefore);
    file.setAttributes(c.written);
    EXPECT_EQ(test::modeOf(path), c.modeAfter);
    EXPECT_EQ(test::recordOf(path), c.recordAfter);
    EXPECT_EQ(file.Attributes(), c.readAfter);
    EXPECT_EQ(test::contentOf(path), "content");
}

const std::optional<std::string> None;

INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeWrite,
    testing::Values(
        // Read-only is the write permission as well as the record's bit.
        WriteCase{"SetReadOnlyRemovesAllWriteBits", 0666, None, 0, Bits::ReadOnly, 0444, "0x1", Bits::ReadOnly},
        WriteCase{"OwnerWithoutWriteReadsReadOnly", 0444, None, Bits::ReadOnly, Bits::ReadOnly, 0444, "0x1",
                  Bits::ReadOnly},
        // Read-only written is true in the record and the permission alike,
        // whichever of them said it before.
        WriteCase{"GroupWriteAloneLosesItsWrite", 0464, None, Bits::ReadOnly, Bits::ReadOnly, 0444, "0x1",
                  Bits::ReadOnly},
        WriteCase{"ClearReadOnlyGivesOwnerWriteOnly", 0444, None, Bits::ReadOnly, 0, 0644, None, 0},
        WriteCase{"ClearReadOnlyClearsTheRecordBit", 0440, "0x21", 0x21, Bits::Archive, 0640, "0x20", Bits::Archive},
        WriteCase{"ClearLeavesExistingWriteBitsAlone", 0620, None, 0, 0, 0620, None, 0},
        WriteCase{"RecordBitAloneReadsReadOnlyAndLosesWrite", 0644, "0x1", Bits::ReadOnly, Bits::ReadOnly, 0444, "0x1",
                  Bits::ReadOnly},
        WriteCase{"PermissionAloneGetsTheRecordBit", 0444, "0x2", 0x3, 0x3, 0444, "0x3", 0x3},
        // The record's forms.
        WriteCase{"NoRecordGetsLowerCaseText", 0644, None, 0, Bits::Hidden | Bits::System | Bits::Archive, 0644,
                  "0x26", 0x26},
        WriteCase{"TextWithNulBecomesTextWithout", 0644, std::string("0x20\0", 5), Bits::Archive,
                  Bits::Archive | Bits::Hidden, 0644, "0x22", 0x22},
        WriteCase{"UnchangedWordIsNotRewritten", 0644, std::string("0x22\0", 5), 0x22, 0x22, 0644,
                  std::string("0x22\0", 5), 0x22},
        WriteCase{"TextKeepsBitsOutsideTheFour", 0644, "0x8A", 0x8a, Bits::Hidden | Bits::Archive, 0644, "0xaa", 0xaa},
        // Samba's record keeps read-only alone: the permission stays.
        WriteCase{"BinaryKeepsItsForm", 0644, test::Samba5HiddenSystem, 6, Bits::Archive | Bits::ReadOnly, 0644,
                  [] {
                      std::string r = test::Samba5HiddenSystem;
                      r[12] = 0x21;
                      return test::withText(r, "0x21");
                  }(),
                  0x21}),
    test::CaseName());

// A file made under the user's creation mask comes back to its own mode when
// read-only is set and cleared again.
struct UmaskCase {
    const char* name;
    mode_t mask;
    mode_t modeAfterClear;
};

class ReadOnlyRoundTrip : public testing::TestWithParam<UmaskCase> {};

TEST_P(ReadOnlyRoundTrip, ReturnsToTheModeTheFileWasMadeWith)
{
    const UmaskCase& c = GetParam();
    test::ScopedUmask mask(c.mask);
    TempTree tree;
    const std::string path = tree.addFile("made.txt", "content");
    const mode_t made = test::modeOf(path);
    ASSERT_EQ(made, 0666 & ~c.mask);

    const File file = FileSystemService().getfile(path);
    file.setAttributes(Bits::ReadOnly | Bits::Archive);
    EXPECT_EQ(test::modeOf(path), made & ~mode_t{0222});
    file.setAttributes(Bits::Archive);
    EXPECT_EQ(test::modeOf(path), made);
    EXPECT_EQ(file.Attributes(), Bits::Archive);

    // A file whose mode the user narrowed gets write back only where it can be read.
    test::setMode(path, 0440);
    file.setAttributes(0);
    EXPECT_EQ(test::modeOf(path), c.modeAfterClear);
}

INSTANTIATE_TEST_SUITE_P(Masks, ReadOnlyRoundTrip,
                         testing::Values(UmaskCase{"Mask022", 022, 0640}, UmaskCase{"Mask002", 002, 0660},
                                         UmaskCase{"Mask000", 000, 0660}, UmaskCase{"Mask077", 077, 0640},
                                         UmaskCase{"Mask027", 027, 0640}),
                         test::CaseName());

TEST(AttributeRead, UnreadableRecordFailsAndIsNeverReplaced)
{
    TempTree tree;
    const std::string path = tree.addFile("f.txt");
    const std::string unknown = bytes({0, 0, 9, 0, 9, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0});
    for (const std::string& record : {unknown, std::string("hidden"), test::Samba5HiddenSystem.substr(0, 14)}) {
        test::setRecord(path, record);
        const File file = FileSystemService().getfile(path);
        EXPECT_THROW(file.Attributes(), Failure);
        EXPECT_THROW(file.setAttributes(0), Failure);
        EXPECT_THROW(file.setAttributes(Bits::ReadOnly), Failure);
        EXPECT_EQ(test::recordOf(path), record);
        EXPECT_EQ(test::modeOf(path) & S_IWUSR, S_IWUSR);
    }
}

TEST(AttributeRead, FileRemovedAfterGetfileFails)
{
    TempTree tree;
    const std::string path = tree.addFile("f.txt");
    const File file = FileSystemService().getfile(path);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_THROW(file.Attributes(), Failure);
    EXPECT_THROW(file.setAttributes(Bits::Hidden), Failure);
    EXPECT_FALSE(test::exists(path));
}

// An ordinary user changes their own read-only file: the kernel refuses
// user.* attributes of a file without write permission to anyone without
// privileges, so this shows the order of the steps.
TEST(AttributeWriteOwnFile, ReadOnlyFileMadeHiddenStaysReadOnlyAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    TempTree tree;
    const std::string path = tree.addFile("own.txt", "mine");
    test::setMode(path, 0444);
    const File file = FileSystemService().getfile(path);

    file.setAttributes(Bits::ReadOnly | Bits::Hidden);
    EXPECT_EQ(file.Attributes(), Bits::ReadOnly | Bits::Hidden);
    EXPECT_EQ(test::modeOf(path), 0444u);
    EXPECT_EQ(test::recordOf(path), "0x3");

    // And back: clearing read-only of the same file gives write permission back.
    file.setAttributes(Bits::Hidden);
    EXPECT_EQ(file.Attributes(), Bits::Hidden);
    EXPECT_EQ(test::modeOf(path), 0644u);
    EXPECT_EQ(test::recordOf(path), "0x2");
    EXPECT_EQ(test::contentOf(path), "mine");
}

TEST(AttributeWriteOwnFile, ReadOnlyBinaryRecordRewrittenAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    TempTree tree;
    const std::string path = tree.addFile("own.txt");
    std::string record = test::Samba5HiddenSystem;
    record[12] = 0x07;
    test::setRecord(path, record);
    test::setMode(path, 0400);

    FileSystemService().getfile(path).setAttributes(Bits::ReadOnly | Bits::System);
    record[12] = 0x05;
    EXPECT_EQ(test::recordOf(path), test::withText(record, "0x5"));
    EXPECT_EQ(test::modeOf(path), 0400u);
}

} // namespace
} // namespace nerika
