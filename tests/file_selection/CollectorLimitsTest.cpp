#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CollectorFixtures.h"
#include "file_selection/GetSelectedFileModule.h"
#include "platform/NativePath.h"
#include "support/ManyFiles.h"
#include "support/TempTree.h"

// The tables grow with what is found. A large folder takes a while to build,
// so one tree serves every case within one test.

namespace nerika {
namespace {

using test::entryOf;
using test::TempTree;

constexpr int ManyFiles = 200000;

TEST(CollectorLimitsTest, TwoHundredThousandFilesInOneFolderAreAllCollected)
{
    // 200,000 *.txt files and one more file, all in one folder.
    TempTree tree;
    const std::string folder = tree.addFolder("files");
    const std::vector<std::string> names = test::addEmptyFiles(folder, "f", ManyFiles, ".txt");
    tree.addFile("files/zz.dat");

    struct Case {
        const char* name;
        std::string extension;
        bool exact;
        int count;
        std::string last;
    };
    const Case cases[] = {
        {"by extension", "txt", false, ManyFiles, names.back()},
        {"every file, no attribute read", "", false, ManyFiles + 1, "zz.dat"},
        // Exact mode with no bits reads every file's attributes.
        {"exact mode reads every file", "", true, ManyFiles + 1, "zz.dat"},
    };
    GetSelectedFileModule collector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathArray TargetFiles = makePathArray();
        PathArray FolderList = makePathArray();
        EXPECT_TRUE(collector.CollectSelectedFiles(folder, TargetFiles, FolderList, c.extension, 0, false, c.exact));
        EXPECT_EQ(collector.FileCount, c.count);
        ASSERT_EQ(TargetFiles.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(TargetFiles.front(), NativePath::join(folder, "f000000.txt"));
        EXPECT_EQ(TargetFiles[100001], NativePath::join(folder, names[100001]));
        EXPECT_EQ(TargetFiles.back(), NativePath::join(folder, c.last));
        EXPECT_THAT(FolderList, testing::ElementsAre(folder));
    }
}

// A table passed in holding entries from before: the collector overwrites
// from index 0, grows the table where it needs more room, and leaves every
// entry past the last one it writes as it was.
struct GrowCase {
    const char* name;
    std::size_t targetsBefore;
    std::size_t foldersBefore;
};

void PrintTo(const GrowCase& c, std::ostream* os) { *os << c.name; }

class CollectorTablesGrowTest : public testing::TestWithParam<GrowCase> {};

TEST_P(CollectorTablesGrowTest, WritesFromZeroAndKeepsWhatLiesBeyond)
{
    // start holds s.txt and the folders a (a.txt, and b with b.txt) and c.
    TempTree tree;
    tree.addFile("start/s.txt");
    tree.addFile("start/a/a.txt");
    tree.addFile("start/a/b/b.txt");
    tree.addFolder("start/c");
    const std::string start = tree.path("start");
    const std::vector<std::string> targets = {tree.path("start/s.txt"), tree.path("start/a/a.txt"),
                                              tree.path("start/a/b/b.txt")};
    const std::vector<std::string> folders = {start, tree.path("start/a"), tree.path("start/a/b"),
                                              tree.path("start/c")};

    const GrowCase& c = GetParam();
    PathArray TargetFiles(c.targetsBefore, "old");
    PathArray FolderList(c.foldersBefore, "old");
    GetSelectedFileModule collector;
    ASSERT_TRUE(collector.CollectSelectedFiles(start, TargetFiles, FolderList, "", 0, true, false));

    EXPECT_EQ(collector.FileCount, 3);
    EXPECT_EQ(collector.FolderCount, 3);
    EXPECT_EQ(TargetFiles.size(), std::max(c.targetsBefore, targets.size()));
    EXPECT_EQ(FolderList.size(), std::max(c.foldersBefore, folders.size()));
    for (std::size_t i = 0; i < TargetFiles.size(); ++i)
        EXPECT_EQ(TargetFiles[i], i < targets.size() ? targets[i] : "old") << "TargetFiles entry " << i;
    for (std::size_t i = 0; i < FolderList.size(); ++i)
        EXPECT_EQ(FolderList[i], i < folders.size() ? folders[i] : "old") << "FolderList entry " << i;
    EXPECT_EQ(entryOf(TargetFiles, 3), c.targetsBefore > 3 ? "old" : "");
}

INSTANTIATE_TEST_SUITE_P(Tables, CollectorTablesGrowTest,
                         testing::Values(GrowCase{"empty", 0, 0}, GrowCase{"shorter", 1, 2},
                                         GrowCase{"longer", 6, 7}),
                         [](const testing::TestParamInfo<GrowCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace nerika
