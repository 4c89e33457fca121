// list prints each file as soon as the walk has it: a folder that cannot be
// read part-way through the tree comes after the files before it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/ProgramRun.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::CliResult;
using test::linesOf;
using test::TempTree;
using testing::ElementsAre;
using testing::HasSubstr;

// folder holds s.txt and the folders a (a.txt), b (locked, x.txt) and c (c.txt).
TEST(CliListStreams, ALockedFolderComesAfterTheFilesBeforeItAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "root reads any folder; this needs an ordinary user";
    TempTree tree;
    tree.addFile("folder/s.txt");
    tree.addFile("folder/a/a.txt");
    tree.addFile("folder/b/x.txt");
    tree.addFile("folder/c/c.txt");
    ASSERT_EQ(::chmod(tree.path("folder/b").c_str(), 0), 0);

    const CliResult listed = test::runProgram(NERIKA_CLI_PATH, {"list", "--tree", tree.path("folder")});
    ::chmod(tree.path("folder/b").c_str(), 0755);

    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_THAT(linesOf(listed.out), ElementsAre(tree.path("folder/s.txt"), tree.path("folder/a/a.txt")));
    EXPECT_THAT(listed.err, HasSubstr(tree.path("folder/b")));
}

} // namespace
} // namespace nerika
