#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ChangeRunTestSupport.h"
#include "support/TempTree.h"
#include "support/TreeSnapshot.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"
#ifndef _WIN32
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/posix/SystemCalls.h"
#endif

namespace fs = std::filesystem;

namespace nerika::test {
namespace {

constexpr char Sep = NativePath::Separator;

// src/ is the folder to copy, dest/ the folder chosen as destination.
class CopyFixture {
public:
    CopyFixture()
    {
        tree.addFile("src/a.txt", "alpha");
        tree.addFile("src/b.log", "bravo");
        tree.addFile("src/sub/c.txt", "charlie");
        tree.addFile("src/sub/deep/d.txt", "delta");
        tree.addFolder("src/empty");
        tree.addFolder("dest");
        FileSystemService().getfile(tree.path("src/sub/c.txt")).setAttributes(AttributeBits::System);
    }

    ChangeRunRequest copyOptions(const std::string& extension = "txt") const
    {
        ChangeRunRequest options = wholeTreeOptions(tree.path("src"), extension);
        options.copyDestination = tree.path("dest");
        return options;
    }

    std::string copyPath(const std::string& relative) const { return tree.path("dest/src/" + relative); }

    TempTree tree;
    RunBench bench;
};

std::vector<std::string> txtCopies(const CopyFixture& f)
{
    return {f.copyPath("a.txt"), f.copyPath("sub/c.txt"), f.copyPath("sub/deep/d.txt")};
}

TEST(ChangeRunCopyTest, NewDestinationGetsTheWholeFolderAndOnlyTheCopiesChange)
{
    CopyFixture f;
    const TreeSnapshot originals = snapshotTree(f.tree.path("src"));

    const ChangeRunResult result = f.bench.run(f.copyOptions());

    ASSERT_EQ(result.outcome, ChangeRunOutcome::Changed);
    EXPECT_EQ(result.DestinationFolder, f.tree.path("dest") + Sep + "src");
    EXPECT_EQ(f.bench.host.listed, txtCopies(f));
    EXPECT_EQ(f.bench.host.countCaption, " 3");
    EXPECT_TRUE(f.bench.host.messages.empty());
    EXPECT_EQ(snapshotTree(f.tree.path("src")), originals);

    // Every file and folder is there, with its bytes; only the targets changed.
    const TreeSnapshot copy = snapshotTree(f.tree.path("dest/src"));
    ASSERT_EQ(copy.size(), originals.size());
    for (const auto& [relative, description] : originals)
        EXPECT_TRUE(copy.count(relative)) << relative;
    EXPECT_EQ(copy.at("b.log"), originals.at("b.log"));
    for (const std::string& target : txtCopies(f))
        EXPECT_TRUE(attributesOf(target) & AttributeBits::Hidden) << target;
    EXPECT_TRUE(attributesOf(f.copyPath("sub/c.txt")) & AttributeBits::System);
    EXPECT_FALSE(attributesOf(f.copyPath("b.log")) & AttributeBits::Hidden);

    // Before the confirmation the bar showed the copy: 0, 1, ... files copied
    // of the files to copy (every regular file of the tree).
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(f.tree.path("src")))
        files += entry.is_regular_file() && !entry.is_symlink() ? 1 : 0;
    ASSERT_TRUE(f.bench.host.copyShown);
    EXPECT_EQ(f.bench.host.copyMaximum, files);
    std::vector<int> counted(static_cast<std::size_t>(files) + 1);
    for (int i = 0; i <= files; ++i)
        counted[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(f.bench.host.copyValues, counted);
    expectIdleAfterRun(f.bench.host, result);
}

// Enough files for the copy's worker threads: the bar still counts each file
// copied, one after another, and the copy is whole, with one thread or several.
class ChangeRunCopyThreadsTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(ChangeRunCopyThreadsTest, BarCountsEveryFileCopiedAndTheCopyIsWhole)
{
    CopyFixture f;
    for (int folder = 0; folder < 3; ++folder)
        for (int i = 0; i < 20; ++i)
            f.tree.addFile("src/many" + std::to_string(folder) + "/f" + std::to_string(i) + ".txt",
                           std::string(static_cast<std::size_t>(i * 50 + folder), 'x'));
    ChangeRunRequest options = f.copyOptions();
    options.changeThreads = GetParam();

    const ChangeRunResult result = f.bench.run(options);

    ASSERT_EQ(result.outcome, ChangeRunOutcome::Changed);
    EXPECT_TRUE(result.leftOutOfCopy.empty());
    constexpr int Files = 4 + 3 * 20;
    EXPECT_EQ(f.bench.host.copyMaximum, Files);
    std::vector<int> counted(Files + 1);
    for (int i = 0; i <= Files; ++i)
        counted[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(f.bench.host.copyValues, counted);
    EXPECT_EQ(result.count, 3 + 3 * 20);
    const TreeSnapshot originals = snapshotTree(f.tree.path("src"));
    const TreeSnapshot copy = snapshotTree(f.tree.path("dest/src"));
    ASSERT_EQ(copy.size(), originals.size());
    for (const auto& [relative, description] : originals)
        EXPECT_TRUE(copy.count(relative)) << relative;
    for (int folder = 0; folder < 3; ++folder)
        for (int i = 0; i < 20; i += 7) {
            const std::string relative = "many" + std::to_string(folder) + "/f" + std::to_string(i) + ".txt";
            EXPECT_EQ(fs::file_size(f.copyPath(relative)), static_cast<std::uintmax_t>(i * 50 + folder)) << relative;
            EXPECT_TRUE(attributesOf(f.copyPath(relative)) & AttributeBits::Hidden) << relative;
        }
    expectIdleAfterRun(f.bench.host, result);
}

INSTANTIATE_TEST_SUITE_P(Threads, ChangeRunCopyThreadsTest, ::testing::Values(1u, 4u),
                         [](const ::testing::TestParamInfo<unsigned>& param) {
                             return std::to_string(param.param) + "Threads";
                         });

TEST(ChangeRunCopyTest, DestinationTextEndingInTheSeparatorGetsASecondOne)
{
    CopyFixture f;
    ChangeRunRequest options = f.copyOptions();
    *options.copyDestination += Sep;

    const ChangeRunResult result = f.bench.run(options);

    ASSERT_EQ(result.outcome, ChangeRunOutcome::Changed);
    EXPECT_EQ(result.DestinationFolder, f.tree.path("dest") + Sep + Sep + "src");
    EXPECT_TRUE(attributesOf(f.copyPath("a.txt")) & AttributeBits::Hidden);
    EXPECT_FALSE(attributesOf(f.tree.path("src/a.txt")) & AttributeBits::Hidden);
}

struct CleanUpCase {
    const char* name;
    bool destinationExisted;
    std::string extension;
    RecordingHost::Answer answer;
    ChangeRunOutcome outcome;
    std::vector<std::string> messages;

    friend void PrintTo(const CleanUpCase& c, std::ostream* out) { *out << c.name; }
};

class ChangeRunCleanUpTest : public ::testing::TestWithParam<CleanUpCase> {};

// The copy goes again only when this run made the destination folder.
TEST_P(ChangeRunCleanUpTest, TakesBackOnlyACopyThatThisRunMade)
{
    const CleanUpCase& c = GetParam();
    CopyFixture f;
    if (c.destinationExisted)
        f.tree.addFile("dest/src/mine.txt", "the user's own");
    const TreeSnapshot originals = snapshotTree(f.tree.path("src"));
    f.bench.host.answer = c.answer;

    const ChangeRunResult result = f.bench.run(f.copyOptions(c.extension));

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(f.bench.host.messages, c.messages);
    EXPECT_EQ(snapshotTree(f.tree.path("src")), originals);
    if (c.destinationExisted) {
        // Nothing deleted: the user's file and the copy stay, unchanged.
        TreeSnapshot kept = snapshotTree(f.tree.path("dest/src"));
        ASSERT_TRUE(kept.count("mine.txt"));
        EXPECT_NE(kept.at("mine.txt").find("content the user's own"), std::string::npos);
        kept.erase("mine.txt");
        EXPECT_EQ(kept, originals);
    } else {
        EXPECT_TRUE(fs::is_empty(f.tree.path("dest")));
    }
    expectIdleAfterRun(f.bench.host, result);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ChangeRunCleanUpTest,
    ::testing::Values(
        CleanUpCase{"NewCancelled", false, "txt", RecordingHost::Answer::Cancel, ChangeRunOutcome::Cancelled,
                    {CancelledText}},
        CleanUpCase{"NewWithoutTarget", false, "bmp", RecordingHost::Answer::Ok, ChangeRunOutcome::NoTarget,
                    {NoTargetText}},
        CleanUpCase{"ExistingCancelled", true, "txt", RecordingHost::Answer::Cancel, ChangeRunOutcome::Cancelled,
                    {CancelledText, CopyKeptText}},
        CleanUpCase{"ExistingWithoutTarget", true, "bmp", RecordingHost::Answer::Ok, ChangeRunOutcome::NoTarget,
                    {NoTargetText, CopyKeptText}}),
    [](const ::testing::TestParamInfo<CleanUpCase>& testCase) { return std::string(testCase.param.name); });

using Phase = ChangeRunHost::Phase;

struct PhasesCase {
    const char* name;
    bool copyMode;
    // A file of the destination that the copy replaces, kept aside until the end.
    bool replacesAFile;
    RecordingHost::Answer answer;
    std::vector<Phase> phases;
    // Whether the input was already frozen as each phase began.
    std::vector<bool> frozenAtPhase;

    friend void PrintTo(const PhasesCase& c, std::ostream* out) { *out << c.name; }
};

class ChangeRunPhasesTest : public ::testing::TestWithParam<PhasesCase> {};

// The host is told what the bar counts, and freezes the input apart from it:
// frozen through the copy and from the change (or the answer) until the
// removals are over, never while a message or the question is up.
TEST_P(ChangeRunPhasesTest, TellsTheHostEachPhaseAndFreezesTheInputApart)
{
    const PhasesCase& c = GetParam();
    CopyFixture f;
    if (c.replacesAFile)
        f.tree.addFile("dest/src/a.txt", "the user's own");
    f.bench.host.answer = c.answer;
    ChangeRunRequest options = c.copyMode ? f.copyOptions() : wholeTreeOptions(f.tree.path("src"), "txt");

    const ChangeRunResult result = f.bench.run(options);

    EXPECT_EQ(result.outcome, c.answer == RecordingHost::Answer::Ok ? ChangeRunOutcome::Changed
                                                                    : ChangeRunOutcome::Cancelled);
    EXPECT_EQ(f.bench.host.phases, c.phases);
    EXPECT_EQ(f.bench.host.frozenAtPhase, c.frozenAtPhase);
    // A removal, or a putting back, counts its files on the bar up to all of them.
    const auto removals = std::count_if(c.phases.begin(), c.phases.end(), [](Phase phase) {
        return phase != Phase::Copy && phase != Phase::Change;
    });
    ASSERT_EQ(f.bench.host.removalTotals.size(), static_cast<std::size_t>(removals));
    if (removals > 0) {
        EXPECT_GT(f.bench.host.removalTotals.back(), 0);
        ASSERT_FALSE(f.bench.host.removalValues.empty());
        EXPECT_EQ(f.bench.host.removalValues.back(), f.bench.host.removalTotals.back());
    }
    EXPECT_FALSE(f.bench.host.askedWhileFrozen);
    EXPECT_FALSE(f.bench.host.inputFrozen);
    expectIdleAfterRun(f.bench.host, result);
    if (c.replacesAFile) {
        // Changed, the copy's a.txt took the place of the user's; cancelled, the user's came back.
        EXPECT_EQ(fs::file_size(f.copyPath("a.txt")),
                  c.answer == RecordingHost::Answer::Ok ? std::string("alpha").size()
                                                        : std::string("the user's own").size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ChangeRunPhasesTest,
    ::testing::Values(
        PhasesCase{"InPlace", false, false, RecordingHost::Answer::Ok, {Phase::Change}, {false}},
        PhasesCase{"InPlaceCancelled", false, false, RecordingHost::Answer::Cancel, {}, {}},
        PhasesCase{"NewDestination", true, false, RecordingHost::Answer::Ok, {Phase::Copy, Phase::Change},
                   {false, false}},
        PhasesCase{"NewDestinationCancelled", true, false, RecordingHost::Answer::Cancel,
                   {Phase::Copy, Phase::RemoveCopy}, {false, true}},
        PhasesCase{"ReplacingInAnExistingDestination", true, true, RecordingHost::Answer::Ok,
                   {Phase::Copy, Phase::Change, Phase::RemoveReplaced}, {false, false, true}},
        PhasesCase{"ReplacingInAnExistingDestinationCancelled", true, true, RecordingHost::Answer::Cancel,
                   {Phase::Copy, Phase::PutBackReplaced}, {false, true}}),
    [](const ::testing::TestParamInfo<PhasesCase>& testCase) { return std::string(testCase.param.name); });

#ifndef _WIN32
// One entry of a cancelled copy that the file system takes long to remove
// (a busy disk, a distant volume): meanwhile the host is still told the
// count again and again, so that a window goes on handling its events, and
// the removal still ends with every file counted and the copy gone.
TEST(ChangeRunCopyTest, TheHostIsToldTheCountWhileOneEntryOfTheRemovalBlocks)
{
    CopyFixture f;
    f.bench.host.answer = RecordingHost::Answer::Cancel;
    posix::ScopedSystemCall slowUnlink(&posix::SystemCalls::unlinkat, +[](int dirFd, const char* name, int flags) {
        if (std::strcmp(name, "a.txt") == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return posix::realSystemCalls().unlinkat(dirFd, name, flags);
    });

    const ChangeRunResult result = f.bench.run(f.copyOptions());

    EXPECT_EQ(result.outcome, ChangeRunOutcome::Cancelled);
    EXPECT_FALSE(fs::exists(f.tree.path("dest/src")));
    ASSERT_EQ(f.bench.host.removalTotals.size(), 1u);
    const int entries = f.bench.host.removalTotals.front();
    ASSERT_FALSE(f.bench.host.removalValues.empty());
    EXPECT_EQ(f.bench.host.removalValues.back(), entries);
    // One value an entry would be all a removal on the host's own thread
    // could tell; the blocked entry alone is worth many more.
    EXPECT_GT(f.bench.host.removalValues.size(), static_cast<std::size_t>(entries) + 5);
    EXPECT_FALSE(f.bench.host.valuePassedMaximum);
    expectIdleAfterRun(f.bench.host, result);
}
#endif

TEST(ChangeRunCopyTest, ExistingDestinationIsCopiedIntoAndKeepsWhatItHeld)
{
    CopyFixture f;
    f.tree.addFile("dest/src/mine.txt", "the user's own");
    const unsigned mineBefore = attributesOf(f.copyPath("mine.txt"));

    const ChangeRunResult result = f.bench.run(f.copyOptions());

    ASSERT_EQ(result.outcome, ChangeRunOutcome::Changed);
    EXPECT_TRUE(f.bench.host.messages.empty());
    // mine.txt matches the filter but lies in no original, so it is no target.
    EXPECT_EQ(f.bench.host.listed, txtCopies(f));
    EXPECT_EQ(attributesOf(f.copyPath("mine.txt")), mineBefore);
    for (const std::string& target : txtCopies(f))
        EXPECT_TRUE(attributesOf(target) & AttributeBits::Hidden) << target;
}

// Also before anything is collected: a start folder that cannot be read is
// never looked at, and the pointer never turns to the hourglass.
TEST(ChangeRunCopyTest, EmptyDestinationTextStopsBeforeAnythingIsMadeOrCollected)
{
    for (const bool readable : {true, false}) {
        CopyFixture f;
        ChangeRunRequest options = f.copyOptions();
        options.copyDestination->clear();
        if (!readable)
            options.folder = f.tree.path("gone");
        const TreeSnapshot before = snapshotTree(f.tree.root());

        const ChangeRunResult result = f.bench.run(options);

        EXPECT_EQ(result.outcome, ChangeRunOutcome::MissingDestination) << readable;
        EXPECT_EQ(f.bench.host.messages, std::vector<std::string>{MissingDestinationText});
        EXPECT_EQ(f.bench.host.confirmations, 0);
        EXPECT_TRUE(std::find(f.bench.host.pointerChanges.begin(), f.bench.host.pointerChanges.end(),
                              ChangeRunHost::Pointer::Hourglass)
                    == f.bench.host.pointerChanges.end());
        EXPECT_EQ(snapshotTree(f.tree.root()), before);
        expectIdleAfterRun(f.bench.host, result);
    }
}

struct OverlapCase {
    const char* name;
    std::string current;     // relative to the tree; "" for the file-system root
    std::string destination; // relative to the tree
    // A current folder that is a link is refused by the collection already.
    ChangeRunOutcome outcome = ChangeRunOutcome::Failed;

    friend void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.name; }
};

class ChangeRunOverlapTest : public ::testing::TestWithParam<OverlapCase> {
protected:
    void SetUp() override
    {
        tree.addFile("src/a.txt", "alpha");
        tree.addFile("src/sub/c.txt", "charlie");
        tree.addFolder("dest");
        tree.addFile("q/q/x.txt", "x-ray");
        fs::create_directory_symlink(tree.path("src/sub"), tree.path("dest/link"));
        fs::create_directory_symlink(tree.path("src"), tree.path("alias"));
    }

    TempTree tree;
};

// A copy whose destination is the current folder, lies in it or holds it
// would copy into itself or change the originals: refused before anything is made.
TEST_P(ChangeRunOverlapTest, RefusesToCopyIntoItself)
{
    const OverlapCase& c = GetParam();
    RunBench bench;
    ChangeRunRequest options;
    if (c.current.empty()) {
        options = setHiddenOptions(NativePath::defaultRoot());
    } else {
        options = wholeTreeOptions(tree.path(c.current), "txt");
    }
    options.copyDestination = tree.path(c.destination);
    const TreeSnapshot before = snapshotTree(tree.root());

    const ChangeRunResult result = bench.run(options);

    EXPECT_EQ(result.outcome, c.outcome);
    const bool refusedCopy = c.outcome == ChangeRunOutcome::Failed;
    EXPECT_EQ(bench.host.messages, std::vector<std::string>{refusedCopy ? FailureText : CollectionFailedText});
    // The reason names the folder that was refused and why.
    ASSERT_EQ(bench.host.reasons.size(), 1u);
    EXPECT_EQ(bench.host.reasons[0], result.reason);
    EXPECT_EQ(result.reason.path(), refusedCopy ? result.DestinationFolder : options.folder);
    EXPECT_FALSE(result.reason.systemError().empty());
    EXPECT_EQ(bench.host.confirmations, 0);
    EXPECT_EQ(snapshotTree(tree.root()), before);
    expectIdleAfterRun(bench.host, result);
}

INSTANTIATE_TEST_SUITE_P(
    Overlaps, ChangeRunOverlapTest,
    ::testing::Values(OverlapCase{"DestinationIsTheCurrentFolder", "src", ""},
                      OverlapCase{"DestinationInTheCurrentFolder", "src", "src"},
                      OverlapCase{"DestinationDeepInTheCurrentFolder", "src", "src/sub"},
                      OverlapCase{"DestinationThroughALink", "src", "dest/link"},
                      OverlapCase{"DestinationThroughDotDot", "src", "src/sub/.."},
                      OverlapCase{"DestinationThroughDotDotOutAndBack", "src", "dest/../src"},
                      OverlapCase{"CurrentFolderInTheDestination", "q/q", ""},
                      OverlapCase{"CurrentFolderThroughALink", "alias", "src/sub", ChangeRunOutcome::CollectionFailed},
                      OverlapCase{"CurrentFolderIsTheRoot", "", "dest"}),
    [](const ::testing::TestParamInfo<OverlapCase>& testCase) { return std::string(testCase.param.name); });

TEST(ChangeRunCopyTest, ReadOnlyDestinationFailsAsOrdinaryUser)
{
    if (!runningAsOrdinaryUser())
        GTEST_SKIP() << "root may write into a read-only folder";
    CopyFixture f;
    fs::permissions(f.tree.path("dest"), fs::perms::owner_read | fs::perms::owner_exec);
    const TreeSnapshot originals = snapshotTree(f.tree.path("src"));

    const ChangeRunResult result = f.bench.run(f.copyOptions());

    EXPECT_EQ(result.outcome, ChangeRunOutcome::Failed);
    EXPECT_EQ(f.bench.host.messages, std::vector<std::string>{FailureText});
    EXPECT_EQ(f.bench.host.confirmations, 0);
    EXPECT_EQ(snapshotTree(f.tree.path("src")), originals);
    EXPECT_TRUE(fs::is_empty(f.tree.path("dest")));
    expectIdleAfterRun(f.bench.host, result);
}

TEST(ChangeRunCopyTest, CopyFailingHalfWayLeavesTheOriginalsAsOrdinaryUser)
{
    if (!runningAsOrdinaryUser())
        GTEST_SKIP() << "root may write into a read-only folder";
    CopyFixture f;
    // The destination exists already, with a folder of the user's that the
    // copy can neither enter nor list.
    f.tree.addFile("dest/src/mine.txt", "the user's own");
    f.tree.addFolder("dest/src/sub");
    fs::permissions(f.tree.path("dest/src/sub"), fs::perms::none);
    const TreeSnapshot originals = snapshotTree(f.tree.path("src"));

    const ChangeRunResult result = f.bench.run(f.copyOptions());

    EXPECT_EQ(result.outcome, ChangeRunOutcome::Failed);
    EXPECT_EQ(f.bench.host.messages, std::vector<std::string>{FailureText});
    EXPECT_EQ(f.bench.host.confirmations, 0);
    EXPECT_EQ(snapshotTree(f.tree.path("src")), originals);
    EXPECT_TRUE(fs::exists(f.copyPath("mine.txt")));
    expectIdleAfterRun(f.bench.host, result);
}

} // namespace
} // namespace nerika::test
