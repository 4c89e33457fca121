/*
 * Runs the change end to end on real files in a temporary tree and checks which files the
 * confirmation lists and which attributes end up on disk. Parameterised cases cover the scope of a
 * run, the bit masks and large selections, and a single test alters the tree while the
 * confirmation is open. Each test builds a request, lets the recording host answer the
 * confirmation, then compares the host's record with the expected paths, messages and counts.
 * Expected paths are written relative to the tree and made absolute before they are compared with
 * the listing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "ChangeRunTestSupport.h"
#include "support/TempTree.h"
#include "support/TreeSnapshot.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"

namespace nerika::test {
namespace {

// src/ is the current folder; other/e.txt stands for a file dropped from
// another folder, with a namesake in src/.
class ChangeRunFixture {
public:
    ChangeRunFixture()
    {
        // Each file's content is its own relative path, so the two e.txt files differ in content
        // as well as in folder.
        for (const char* file : {"src/a.txt", "src/b.txt", "src/c.log", "src/e.txt", "src/sub/d.txt", "other/e.txt"})
            tree.addFile(file, file);
    }

    std::string path(const std::string& relative) const { return tree.path(relative); }

    // Keeps the order of its input, because the result is compared with the listing element by
    // element.
    std::vector<std::string> paths(const std::vector<std::string>& relatives) const
    {
        std::vector<std::string> result;
        for (const std::string& relative : relatives)
            result.push_back(path(relative));
        return result;
    }

    // The files of the tree whose hidden bit is set.
    std::set<std::string> hiddenFiles() const
    {
        // Paths come back relative and with forward slashes, so they compare directly with the
        // literals in the cases. Being a set, it does not depend on the order in which the
        // directory is walked.
        std::set<std::string> hidden;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.root())) {
            // Folders are left out, so a hidden bit on src/sub itself would not show up here.
            if (entry.is_regular_file() && (attributesOf(entry.path().string()) & AttributeBits::Hidden))
                hidden.insert(std::filesystem::relative(entry.path(), tree.root()).generic_string());
        }
        return hidden;
    }

    // Declared before the bench, so the tree is destroyed after it.
    TempTree tree;
    RunBench bench;
};

// One run's inputs followed by everything it should leave behind. The listing is a vector because
// its order is checked, while the changed files are a set because only membership counts.
struct ScopeCase {
    const char* name;
    bool wholeTree;
    std::string extension;              // whole tree only
    std::vector<std::string> selected;  // selected List1 entries, relative to the tree
    RecordingHost::Answer answer;
    ChangeRunOutcome outcome;
    std::vector<std::string> listed;    // what the confirmation shows, in order
    std::set<std::string> changed;
    std::vector<std::string> messages;

    // GoogleTest finds this by argument-dependent lookup and prints the case name in place of a
    // raw dump of the struct.
    friend void PrintTo(const ScopeCase& c, std::ostream* out) { *out << c.name; }
};

class ChangeRunScopeTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(ChangeRunScopeTest, ChangesExactlyTheListedTargets)
{
    const ScopeCase& c = GetParam();
    ChangeRunFixture f;
    ChangeRunRequest options = c.wholeTree ? wholeTreeOptions(f.path("src"), c.extension)
                                           : setHiddenOptions(f.path("src"));
    // Set for whole-tree runs too. WholeTreeOk selects src/c.log and expects it neither listed nor
    // changed, which shows that the filter decides there and not the selection.
    options.chosenFiles = f.paths(c.selected);
    f.bench.host.answer = c.answer;

    const ChangeRunResult result = f.bench.run(options);

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(f.bench.host.listed, f.paths(c.listed));
    // Holds for a cancelled run as well: the count is what was listed, not what was changed.
    EXPECT_EQ(result.count, static_cast<int>(c.listed.size()));
    if (!c.listed.empty()) {
        // The caption is a space followed by the number, so three listed entries give " 3".
        EXPECT_EQ(f.bench.host.countCaption, " " + std::to_string(c.listed.size()));
    }
    // With nothing to list the user is not asked at all, and the run ends with the no-target
    // message.
    EXPECT_EQ(f.bench.host.confirmations, c.listed.empty() ? 0 : 1);
    EXPECT_EQ(f.hiddenFiles(), c.changed);
    EXPECT_EQ(f.bench.host.messages, c.messages);
    EXPECT_EQ(f.bench.host.progressEverShown, c.outcome == ChangeRunOutcome::Changed);
    expectIdleAfterRun(f.bench.host, result);
}

const std::vector<std::string> Selection = {"src/b.txt", "src/sub/d.txt", "other/e.txt"};
// The txt files under src/ in the order the listing must have, with those directly in the folder
// before the one in sub. src/c.log fails the extension, and other/e.txt lies outside the folder.
const std::vector<std::string> TxtTree = {"src/a.txt", "src/b.txt", "src/e.txt", "src/sub/d.txt"};

INSTANTIATE_TEST_SUITE_P(
    Scopes, ChangeRunScopeTest,
    ::testing::Values(
        ScopeCase{"SelectedEntriesOk", false, "", Selection, RecordingHost::Answer::Ok, ChangeRunOutcome::Changed,
                  Selection, {"src/b.txt", "src/sub/d.txt", "other/e.txt"}, {}},
        ScopeCase{"SelectedEntriesCancel", false, "", Selection, RecordingHost::Answer::Cancel,
                  ChangeRunOutcome::Cancelled, Selection, {}, {CancelledText}},
        ScopeCase{"WholeTreeOk", true, "txt", {"src/c.log"}, RecordingHost::Answer::Ok, ChangeRunOutcome::Changed,
                  TxtTree, {TxtTree.begin(), TxtTree.end()}, {}},
        ScopeCase{"WholeTreeCancel", true, "txt", {}, RecordingHost::Answer::Cancel, ChangeRunOutcome::Cancelled,
                  TxtTree, {}, {CancelledText}},
        ScopeCase{"NothingSelected", false, "", {}, RecordingHost::Answer::Ok, ChangeRunOutcome::NoTarget, {}, {},
                  {NoTargetText}},
        ScopeCase{"WholeTreeMatchesNothing", true, "bmp", {"src/a.txt"}, RecordingHost::Answer::Ok,
                  ChangeRunOutcome::NoTarget, {}, {}, {NoTargetText}}),
    [](const ::testing::TestParamInfo<ScopeCase>& testCase) { return std::string(testCase.param.name); });

TEST(ChangeRunTest, TargetsThatChangeDuringTheConfirmationAreNotNewlyPickedUp)
{
    ChangeRunFixture f;
    // Runs while the confirmation is open, when the list has already been taken from the tree.
    f.bench.host.duringConfirmation = [&f] {
        std::filesystem::remove(f.path("src/a.txt"));
        f.tree.addFile("src/late.txt", "late");
    };

    const ChangeRunResult result = f.bench.run(wholeTreeOptions(f.path("src"), "txt"));

    // The vanished target is passed over in silence, the newcomer was never listed.
    EXPECT_EQ(result.outcome, ChangeRunOutcome::Changed);
    EXPECT_EQ(f.bench.host.listed, f.paths(TxtTree));
    EXPECT_TRUE(f.bench.host.messages.empty());
    EXPECT_EQ(f.hiddenFiles(), (std::set<std::string>{"src/b.txt", "src/e.txt", "src/sub/d.txt"}));
    // The vanished file still counts: four targets were listed, so the bar must take 0, 1, 2 and 3
    // after its reset although only three files were changed.
    expectIdleAfterRun(f.bench.host, result);
}

// The masks and keep flag given to the run, with the attributes of a target before and after it.
struct MaskCase {
    const char* name;
    std::uint32_t setBits;
    std::uint32_t clearBits;
    bool keepOriginal;
    std::uint32_t before;
    std::uint32_t after;

    friend void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name; }
};

class ChangeRunMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ChangeRunMaskTest, HandsTheMasksAndTheKeepFlagToEveryTarget)
{
    const MaskCase& c = GetParam();
    ChangeRunFixture f;
    const std::vector<std::string> targets = f.paths({"src/a.txt", "src/sub/d.txt"});
    const FileSystemService fileSystem;
    for (const std::string& target : targets)
        fileSystem.getfile(target).setAttributes(c.before);
    ChangeRunRequest options = setHiddenOptions(f.path("src"));
    // Replaces the hidden-bit change that the helper put in, so only its folder setting is used
    // here.
    options.change = {c.setBits, c.clearBits, c.keepOriginal};
    options.chosenFiles = targets;
    const std::string bystander = f.path("src/b.txt");
    // Starts with the same bits as the targets but is not selected, so any change to it means the
    // run reached beyond its list.
    fileSystem.getfile(bystander).setAttributes(c.before);

    const ChangeRunResult result = f.bench.run(options);

    ASSERT_EQ(result.outcome, ChangeRunOutcome::Changed);
    // Comparing only the bits in All keeps anything else the file system reports from failing the
    // test.
    for (const std::string& target : targets)
        EXPECT_EQ(attributesOf(target) & AttributeBits::All, c.after) << target;
    EXPECT_EQ(attributesOf(bystander) & AttributeBits::All, c.before);
}

using namespace AttributeBits;
// Without the keep flag the old bits are dropped before the masks apply: Hidden and System with
// Archive set ends as Archive alone. With it, Hidden and Archive with Hidden cleared leaves
// Archive.
INSTANTIATE_TEST_SUITE_P(
    Masks, ChangeRunMaskTest,
    ::testing::Values(MaskCase{"SetSystemKeepingTheRest", System, 0u, true, Hidden, Hidden | System},
                      MaskCase{"ClearHiddenKeepingTheRest", 0u, Hidden, true, Hidden | Archive, Archive},
                      MaskCase{"NoMaskWithoutKeepClearsAll", 0u, 0u, false, Hidden | System, 0u},
                      MaskCase{"SetArchiveWithoutKeep", Archive, 0u, false, Hidden | System, Archive}),
    [](const ::testing::TestParamInfo<MaskCase>& testCase) { return std::string(testCase.param.name); });

struct CapacityCase {
    const char* name;
    int selected;
    ChangeRunOutcome outcome;
    std::vector<std::string> messages;

    friend void PrintTo(const CapacityCase& c, std::ostream* out) { *out << c.name; }
};

class ChangeRunCapacityTest : public ::testing::TestWithParam<CapacityCase> {};

// TargetFiles grows with the selection: however many entries are selected,
// every one of them is listed.
TEST_P(ChangeRunCapacityTest, ListsEverySelectedEntry)
{
    const CapacityCase& c = GetParam();
    TempTree tree;
    RunBench bench;
    bench.host.answer = RecordingHost::Answer::Cancel;
    // The selected names f0, f1 and so on are never created on disk. Listing them must not depend
    // on their existence, and the Cancel answer ends the run before any would be changed.
    ChangeRunRequest options = setHiddenOptions(tree.root());
    for (int i = 0; i < c.selected; ++i)
        options.chosenFiles.push_back(tree.path("f" + std::to_string(i)));

    const ChangeRunResult result = bench.run(options);

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(bench.host.messages, c.messages);
    if (c.outcome == ChangeRunOutcome::Cancelled) {
        // Compares whole vectors, so a dropped, repeated or reordered entry fails as well as a
        // wrong total.
        EXPECT_EQ(bench.host.listed, options.chosenFiles);
        EXPECT_EQ(bench.host.countCaption, " " + std::to_string(c.selected));
    } else {
        EXPECT_EQ(bench.host.confirmations, 0);
    }
    expectIdleAfterRun(bench.host, result);
}

// The large case must list all 200000 entries and show " 200000" as its caption, with the same
// outcome and message as the case with three.
INSTANTIATE_TEST_SUITE_P(Capacity, ChangeRunCapacityTest,
                         ::testing::Values(CapacityCase{"Few", 3, ChangeRunOutcome::Cancelled, {CancelledText}},
                                           CapacityCase{"TwoHundredThousand", 200000, ChangeRunOutcome::Cancelled,
                                                        {CancelledText}}),
                         [](const ::testing::TestParamInfo<CapacityCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace nerika::test
