#include "platform/FileSystemService.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "PosixFileHelpers.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::TempTree;

// doomed/ holds read-only files, a folder without write permission, a folder
// without any permission, links out of the tree to a folder and to a file, a
// FIFO and a name that is not UTF-8; keep/ lies beside it and must survive.
void deleteAndCheck(const char* suffix)
{
    TempTree tree;
    tree.addFile("keep/k.txt", "keep");
    tree.addFile("keep/inner/i.txt", "inner");
    test::setMode(tree.addFile("doomed/a.txt", "a"), 0444);
    tree.addFile("doomed/caf\xe9/b.txt", "b");
    test::setMode(tree.addFile("doomed/readonly-folder/c.txt", "c"), 0400);
    test::setMode(tree.path("doomed/readonly-folder"), 0555);
    tree.addFile("doomed/closed/deep/d.txt", "d");
    test::setMode(tree.path("doomed/closed/deep"), 0500);
    test::setMode(tree.path("doomed/closed"), 0);
    test::makeLink(tree.path("keep"), tree.path("doomed/link-to-folder"));
    test::makeLink(tree.path("keep/k.txt"), tree.path("doomed/caf\xe9/link-to-file"));
    ASSERT_EQ(::mkfifo(tree.path("doomed/fifo").c_str(), 0644), 0);

    FileSystemService().deletefolder(tree.path("doomed") + suffix);

    EXPECT_FALSE(test::exists(tree.path("doomed")));
    EXPECT_EQ(test::contentOf(tree.path("keep/k.txt")), "keep");
    EXPECT_EQ(test::contentOf(tree.path("keep/inner/i.txt")), "inner");
    EXPECT_EQ(test::modeOf(tree.path("keep")) & 0700, 0700u);
}

TEST(DeleteFolder, RemovesTheTreeWithoutFollowingLinksOutOfIt)
{
    deleteAndCheck("");
}

TEST(DeleteFolder, FolderGivenWithTrailingSeparator)
{
    deleteAndCheck("/");
}

// Root may remove anything; rights taken away inside the tree matter only to
// an ordinary user.
TEST(DeleteFolder, RemovesFoldersWhoseRightsWereTakenAwayAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    deleteAndCheck("");
}

TEST(DeleteFolder, RefusesLinksFilesAndMissingFolders)
{
    TempTree tree;
    tree.addFile("target/t.txt", "t");
    tree.addFile("file.txt", "f");
    test::makeLink(tree.path("target"), tree.path("link"));
    for (const char* relative : {"link", "link/", "file.txt", "missing"})
        EXPECT_THROW(FileSystemService().deletefolder(tree.path(relative)), Failure) << relative;
    EXPECT_TRUE(test::isLink(tree.path("link")));
    EXPECT_EQ(test::contentOf(tree.path("target/t.txt")), "t");
    EXPECT_EQ(test::contentOf(tree.path("file.txt")), "f");
}

} // namespace
} // namespace nerika
