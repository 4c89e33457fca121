#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_selection/GetSelectedFileModule.h"
#include "platform/NativePath.h"
#include "support/TempTree.h"

// The two tables hold 100,001 entries each. Building trees of that size takes
// a while, so each tree serves every case of its limit within one test.

namespace nerika {
namespace {

using test::TempTree;

std::string numbered(const char* prefix, int number, const char* suffix)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%06d%s", prefix, number, suffix);
    return name;
}

TEST(CollectorLimitsTest, FullTableOfFilesFitsAndOneMoreFails)
{
    // 100,001 *.txt files and one more file, all in one folder.
    TempTree tree;
    const std::string folder = tree.addFolder("files");
    for (int i = 0; i < PathArraySize; ++i)
        std::ofstream(NativePath::join(folder, numbered("f", i, ".txt")));
    std::ofstream(NativePath::join(folder, "zz.dat"));
    const std::string last = NativePath::join(folder, numbered("f", PathArrayLastIndex, ".txt"));

    GetSelectedFileModule collector;
    {
        SCOPED_TRACE("the *.txt files fill the table exactly");
        PathArray TargetFiles = makePathArray();
        PathArray FolderList = makePathArray();
        EXPECT_TRUE(collector.CollectSelectedFiles(folder, TargetFiles, FolderList, "txt", 0, false, false));
        EXPECT_EQ(collector.FileCount, PathArraySize);
        EXPECT_EQ(TargetFiles.front(), NativePath::join(folder, "f000000.txt"));
        EXPECT_EQ(TargetFiles.back(), last);
        EXPECT_EQ(TargetFiles.size(), static_cast<std::size_t>(PathArraySize));
    }
    {
        SCOPED_TRACE("every file: one more than the table holds");
        PathArray TargetFiles = makePathArray();
        PathArray FolderList = makePathArray();
        EXPECT_FALSE(collector.CollectSelectedFiles(folder, TargetFiles, FolderList, "", 0, false, false));
        EXPECT_EQ(collector.FileCount, PathArraySize);
        EXPECT_EQ(TargetFiles.back(), last);
        EXPECT_EQ(TargetFiles.size(), static_cast<std::size_t>(PathArraySize));
    }
}

TEST(CollectorLimitsTest, FullTableOfFoldersFitsAndOneMoreFails)
{
    // top/a holds 100,000 empty folders; top also holds the file r.txt.
    TempTree tree;
    const std::string top = tree.addFolder("top");
    const std::string a = tree.addFolder("top/a");
    for (int i = 0; i < PathArrayLastIndex; ++i)
        std::filesystem::create_directory(NativePath::join(a, numbered("d", i, "")));
    tree.addFile("top/r.txt");

    GetSelectedFileModule collector;
    {
        SCOPED_TRACE("from a: entries 1 to 100000 hold its folders");
        PathArray TargetFiles = makePathArray();
        PathArray FolderList = makePathArray();
        EXPECT_TRUE(collector.CollectSelectedFiles(a, TargetFiles, FolderList, "", 0, true, false));
        EXPECT_EQ(collector.FolderCount, PathArrayLastIndex);
        EXPECT_EQ(FolderList[1], NativePath::join(a, "d000000"));
        EXPECT_EQ(FolderList.back(), NativePath::join(a, numbered("d", PathArrayLastIndex - 1, "")));
    }
    {
        // The level of a fails at the store past the end; top goes on and,
        // with no further subfolder, succeeds, so the scan runs and stops at
        // index 100001.
        SCOPED_TRACE("from top: a and its folders are one too many");
        PathArray TargetFiles = makePathArray();
        PathArray FolderList = makePathArray();
        EXPECT_FALSE(collector.CollectSelectedFiles(top, TargetFiles, FolderList, "", 0, true, false));
        EXPECT_EQ(collector.FolderCount, PathArraySize);
        EXPECT_EQ(FolderList.back(), NativePath::join(a, numbered("d", PathArrayLastIndex - 2, "")));
        EXPECT_EQ(collector.FileCount, 1);
        EXPECT_EQ(TargetFiles[0], NativePath::join(top, "r.txt"));
    }
    {
        // A sibling after a: top itself tries one more store and fails, and
        // the collector gives up before scanning anything.
        SCOPED_TRACE("from top with a second folder b");
        tree.addFolder("top/b");
        PathArray TargetFiles = makePathArray();
        PathArray FolderList = makePathArray();
        EXPECT_FALSE(collector.CollectSelectedFiles(top, TargetFiles, FolderList, "", 0, true, false));
        EXPECT_EQ(collector.FolderCount, PathArraySize + 1);
        EXPECT_EQ(collector.FileCount, 0);
        EXPECT_EQ(TargetFiles[0], "");
    }
}

} // namespace
} // namespace nerika
