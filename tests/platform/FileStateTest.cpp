#include "platform/FileAttributeHandle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PosixFileHelpers.h"
#include "SambaRecordSamples.h"
#include "platform/AttributeBits.h"
#include "platform/Failure.h"
#include "platform/FileSystemService.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

// The file's whole stored state, as the change and undo read it.
FileState stateOf(const std::string& path)
{
    return FileAttributeHandle(path).state();
}

using test::TempTree;

struct StateCase {
    const char* name;
    // The file before: its record (none when absent) and permission.
    std::optional<std::string> record;
    mode_t mode;
    // What a change then writes through the file system service.
    std::uint32_t changedTo;
};

class FileStateRoundTrip : public testing::TestWithParam<StateCase> {};

// Read, change through the ordinary store, restore: the record bytes and the
// permission are exactly as before, a record that the change created is gone.
void readChangeRestore(const StateCase& c)
{
    TempTree tree;
    const std::string path = tree.addFile("a.txt", "content");
    if (c.record)
        test::setRecord(path, *c.record);
    test::setMode(path, c.mode);

    const FileState before = stateOf(path);
    FileSystemService().getfile(path).setAttributes(c.changedTo);
    ASSERT_NE(stateOf(path), before);

    FileAttributeHandle(path).restore(before);

    EXPECT_EQ(test::recordOf(path), c.record);
    EXPECT_EQ(test::modeOf(path), c.mode);
    EXPECT_EQ(stateOf(path), before);
    EXPECT_EQ(test::contentOf(path), "content");
}

TEST_P(FileStateRoundTrip, RestoresRecordBytesAndPermissionExactly)
{
    readChangeRestore(GetParam());
}

TEST_P(FileStateRoundTrip, RestoresRecordBytesAndPermissionExactlyAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    readChangeRestore(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileStateRoundTrip,
    testing::Values(StateCase{"SambaBinaryRecord", test::Samba5HiddenSystem, 0644, AttributeBits::ReadOnly},
                    StateCase{"SambaRecordOnReadOnlyFile", test::Samba5HiddenSystem, 0444, AttributeBits::Archive},
                    StateCase{"TextRecordWithNul", std::string("0x22\0", 5), 0640, AttributeBits::Hidden},
                    StateCase{"NoRecord", std::nullopt, 0600, AttributeBits::Hidden | AttributeBits::ReadOnly},
                    StateCase{"NoRecordReadOnly", std::nullopt, 0400, AttributeBits::System}),
    test::CaseName());

TEST(FileState, ReadsTheFourBitsAndThePermission)
{
    TempTree tree;
    const std::string path = tree.addFile("a.txt");
    test::setRecord(path, test::Samba5HiddenSystem);
    test::setMode(path, 0444);

    const FileState state = stateOf(path);

    // Samba's record holds read-only alone: the permission does not add it.
    EXPECT_EQ(state.attributes, AttributeBits::Hidden | AttributeBits::System);
    EXPECT_EQ(state.permissions, 0444u);
    ASSERT_EQ(state.records.size(), 1u);
    EXPECT_EQ(state.records[0].name, "user.DOSATTRIB");
    EXPECT_EQ(state.records[0].bytes, test::Samba5HiddenSystem);
}

// No link is followed, at any level: the file that a link leads to is
// neither read nor restored.
TEST(FileState, RefusesALinkInThePath)
{
    TempTree tree;
    const std::string outside = tree.addFile("outside/o.txt");
    test::setMode(outside, 0600);
    tree.addFolder("start");
    test::makeLink(tree.path("outside"), tree.path("start/sub"));
    test::makeLink(outside, tree.path("start/file"));
    FileState state;
    state.permissions = 0444;

    for (const char* relative : {"start/sub/o.txt", "start/file"}) {
        EXPECT_THROW(stateOf(tree.path(relative)), Failure) << relative;
        EXPECT_THROW(FileAttributeHandle(tree.path(relative)).restore(state), Failure)
            << relative;
    }
    EXPECT_EQ(test::modeOf(outside), 0600u);
}

} // namespace
} // namespace nerika
