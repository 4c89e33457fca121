// A folder or file of the tree swapped while the confirmation is open: the
// change never goes through a link or into what the path leads to now, names
// each target it could not reach with its reason, and leaves everything
// outside the confirmed targets as it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <unistd.h>

#include "ChangeRunTestSupport.h"
#include "support/TreeSnapshot.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

// src/ is the current folder; outside/ holds files of the same names, where
// a link put into src/ would lead.
struct SwapFixture {
    TempTree tree;
    SwapFixture()
    {
        for (const char* file : {"src/a.txt", "src/sub/b.txt", "src/sub/deep/c.txt", "outside/b.txt",
                                 "outside/deep/c.txt", "outside/a.txt"})
            tree.addFile(file, file);
        tree.addFolder("dest");
    }
    void swapForLink(const std::string& relative, const std::string& target) const
    {
        ASSERT_EQ(std::rename(tree.path(relative).c_str(), (tree.path(relative) + ".moved").c_str()), 0);
        ASSERT_EQ(::symlink(tree.path(target).c_str(), tree.path(relative).c_str()), 0);
    }
};

struct SwapCase {
    const char* name;
    bool copyMode;
    std::function<void(const SwapFixture&)> swap;
    // Targets (relative to the tree) that must fail, and the reason each gives.
    std::vector<std::string> failing;
    const char* reason;
    // Relative to the tree: the component that the walk refused.
    const char* refused;
};

const SwapCase SwapCases[] = {
    {"FolderSwappedForALinkOutside", false, [](const SwapFixture& f) { f.swapForLink("src/sub", "outside"); },
     {"src/sub/b.txt", "src/sub/deep/c.txt"}, "is a symbolic link", "src/sub"},
    {"DeeperFolderSwappedForALinkOutside", false,
     [](const SwapFixture& f) { f.swapForLink("src/sub/deep", "outside/deep"); }, {"src/sub/deep/c.txt"},
     "is a symbolic link", "src/sub/deep"},
    {"FileSwappedForALinkOutside", false, [](const SwapFixture& f) { f.swapForLink("src/a.txt", "outside/a.txt"); },
     {"src/a.txt"}, "is a symbolic link", "src/a.txt"},
    {"FolderSwappedForAFile", false,
     [](const SwapFixture& f) {
         ASSERT_EQ(std::rename(f.tree.path("src/sub").c_str(), f.tree.path("src/sub.moved").c_str()), 0);
         f.tree.addFile("src/sub", "now a file");
     },
     {"src/sub/b.txt", "src/sub/deep/c.txt"}, "is not a folder", "src/sub"},
    {"CopysFolderSwappedForALinkToTheOriginal", true, [](const SwapFixture& f) { f.swapForLink("dest/src/sub", "src/sub"); },
     {"dest/src/sub/b.txt", "dest/src/sub/deep/c.txt"}, "is a symbolic link", "dest/src/sub"},
};

class ChangeRunSwap : public testing::TestWithParam<SwapCase> {};

TEST_P(ChangeRunSwap, ChangesNothingOutsideAndNamesWhatItCouldNotReach)
{
    const SwapCase& c = GetParam();
    SwapFixture fixture;
    const TempTree& tree = fixture.tree;
    RunBench bench;
    ChangeRunRequest request = wholeTreeOptions(tree.path("src"));
    if (c.copyMode)
        request.copyDestination = tree.path("dest");

    TreeSnapshot outside;
    TreeSnapshot originals;
    bench.host.duringConfirmation = [&] {
        c.swap(fixture);
        outside = snapshotTree(tree.path("outside"));
        originals = snapshotTree(tree.path("src"));
    };
    const ChangeRunResult result = bench.run(request);

    EXPECT_EQ(result.outcome, ChangeRunOutcome::Changed);
    EXPECT_EQ(snapshotTree(tree.path("outside")), outside);
    if (c.copyMode) {
        EXPECT_EQ(snapshotTree(tree.path("src")), originals);
    }
    ASSERT_EQ(bench.host.outcomes.size(), 3u);
    for (const RecordingHost::TargetOutcome& outcome : bench.host.outcomes) {
        bool mustFail = false;
        for (const std::string& failing : c.failing)
            mustFail = mustFail || outcome.path == tree.path(failing);
        EXPECT_EQ(outcome.changed, !mustFail) << outcome.path;
        if (mustFail) {
            EXPECT_EQ(outcome.failure.systemError(), c.reason) << outcome.path;
            EXPECT_EQ(outcome.failure.path(), tree.path(c.refused)) << outcome.path;
        } else {
            EXPECT_EQ(attributesOf(outcome.path) & AttributeBits::Hidden, AttributeBits::Hidden) << outcome.path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DuringTheConfirmation, ChangeRunSwap, testing::ValuesIn(SwapCases), CaseName());

} // namespace
} // namespace nerika::test
