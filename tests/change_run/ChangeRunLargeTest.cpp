/*
 * Runs attribute changes over 33,000 files in one folder, by whole tree, by explicit selection and
 * in copy mode. The folder is filled once, and its path list serves as the expected order of what
 * the host is shown. The first two tests change the shared files in place, while the third changes
 * copies in a folder of its own and checks that the shared files stay as they were. Results are
 * read back from disk for each file and compared with that list.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ChangeRunTestSupport.h"
#include "support/TempTree.h"
#include "support/TreeSnapshot.h"
#include "platform/AttributeBits.h"
#include "platform/NativePath.h"

namespace nerika::test {
namespace {

// More targets than a 16-bit index can count, in one folder that the whole
// suite shares. Each test changes a bit of its own, so their order does not matter.
class ChangeRunLargeTest : public ::testing::Test {
protected:
    // Just above 32,767, the largest signed 16-bit value. The captions below spell the number out,
    // and the five-digit file names keep their order only up to 100,000 files.
    static constexpr int FileCount = 33000;

    static void SetUpTestSuite()
    {
        s_tree = std::make_unique<TempTree>();
        s_tree->addFolder("many");
        s_files.clear();
        for (int i = 0; i < FileCount; ++i) {
            char name[32];
            // The zero padding makes creation order equal name order: f00009 sorts before f00010,
            // whereas f10 would sort before f9 and the comparison with the listed files would
            // fail.
            std::snprintf(name, sizeof name, "many/f%05d.txt", i);
            s_files.push_back(s_tree->addFile(name, "x"));
        }
    }

    static void TearDownTestSuite()
    {
        s_files.clear();
        // Ends the tree with the suite instead of leaving it to the destruction of statics at
        // program exit.
        s_tree.reset();
    }

    static std::unique_ptr<TempTree> s_tree;
    static std::vector<std::string> s_files; // in the collector's order (by name)
};

std::unique_ptr<TempTree> ChangeRunLargeTest::s_tree;
std::vector<std::string> ChangeRunLargeTest::s_files;

TEST_F(ChangeRunLargeTest, WholeTreeListsAndChangesEveryTarget)
{
    RunBench bench;

    const ChangeRunResult result = bench.run(wholeTreeOptions(s_tree->path("many"), "txt"));

    ASSERT_EQ(result.outcome, ChangeRunOutcome::Changed);
    EXPECT_EQ(result.count, FileCount);
    EXPECT_EQ(bench.host.countCaption, " 33000");
    EXPECT_EQ(bench.host.listed, s_files);
    // Counted rather than expected file by file, so a broken run gives one failure and not
    // thousands.
    int unchanged = 0;
    for (const std::string& file : s_files)
        unchanged += (attributesOf(file) & AttributeBits::Hidden) ? 0 : 1;
    EXPECT_EQ(unchanged, 0);
    expectIdleAfterRun(bench.host, result);
}

TEST_F(ChangeRunLargeTest, SelectedEntriesPastTheSixteenBitRangeChangeExactlyThose)
{
    RunBench bench;
    ChangeRunRequest options = setHiddenOptions(s_tree->path("many"));
    options.change = {AttributeBits::System, 0};
    // Every entry but the first 100 and every thousandth.
    std::vector<bool> selected(s_files.size());
    for (std::size_t i = 0; i < s_files.size(); ++i) {
        // Indexes 99, 999 and 32999 stay out, 100 and 1000 go in. That leaves out 100 + 33 entries
        // and selects 32,867, so the selection itself is also longer than 32,767.
        selected[i] = i >= 100 && i % 1000 != 999;
        if (selected[i])
            options.chosenFiles.push_back(s_files[i]);
    }

    const ChangeRunResult result = bench.run(options);

    ASSERT_EQ(result.outcome, ChangeRunOutcome::Changed);
    EXPECT_EQ(bench.host.listed, options.chosenFiles);
    EXPECT_EQ(bench.host.countCaption, " " + std::to_string(options.chosenFiles.size()));
    int wrong = 0;
    for (std::size_t i = 0; i < s_files.size(); ++i) {
        const bool system = attributesOf(s_files[i]) & AttributeBits::System;
        // The count rises on each mismatch, but only the first five are printed.
        if (system != selected[i] && wrong++ < 5)
            ADD_FAILURE() << s_files[i] << (system ? " changed" : " not changed");
    }
    EXPECT_EQ(wrong, 0);
    expectIdleAfterRun(bench.host, result);
}

TEST_F(ChangeRunLargeTest, CopyModeMovesEveryTargetOntoTheCopy)
{
    TempTree destination;
    RunBench bench;
    ChangeRunRequest options = wholeTreeOptions(s_tree->path("many"), "txt");
    options.change = {AttributeBits::ReadOnly, 0};
    options.copyDestination = destination.root();
    // Taken just before the run, because the files may already carry bits set by the other tests.
    const TreeSnapshot originals = snapshotTree(s_tree->path("many"));

    const ChangeRunResult result = bench.run(options);

    ASSERT_EQ(result.outcome, ChangeRunOutcome::Changed);
    // Stops here on a short list, as the loop below indexes it by the position in s_files.
    ASSERT_EQ(bench.host.listed.size(), s_files.size());
    EXPECT_EQ(bench.host.countCaption, " 33000");
    const std::string copyFolder = NativePath::join(destination.root(), "many");
    int wrong = 0;
    for (std::size_t i = 0; i < s_files.size(); ++i) {
        // Entry i has to be the copy of original i, so this checks the order as well as the paths.
        const std::string expected = NativePath::join(copyFolder, s_files[i].substr(s_files[i].rfind(NativePath::Separator) + 1));
        if (bench.host.listed[i] != expected || !(attributesOf(expected) & AttributeBits::ReadOnly)) {
            if (wrong++ < 5)
                ADD_FAILURE() << "entry " << i << ": " << bench.host.listed[i];
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(snapshotTree(s_tree->path("many")), originals);
    expectIdleAfterRun(bench.host, result);
}

} // namespace
} // namespace nerika::test
