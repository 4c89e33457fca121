// What the run tells its host about each target, and a run that stops when
// the collection fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ChangeRunTestSupport.h"
#include "support/TreeSnapshot.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/TempTree.h"

#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace fs = std::filesystem;

namespace nerika::test {
namespace {

// Compared again after each run, to show that the run left the record as it was.
constexpr const char* BrokenRecord = "not a record";

// A user.DOSATTRIB record that cannot be parsed: reading the file's
// attributes fails, and the record is never overwritten.
bool writeBrokenRecord(const std::string& path)
{
#ifdef __linux__
    // The length leaves out the terminating null, so recordOf reads back exactly this text. Flags
    // of 0 create the record or replace one already there. A file system that refuses it gives
    // false, and the tests skip.
    return ::lsetxattr(path.c_str(), "user.DOSATTRIB", BrokenRecord, std::char_traits<char>::length(BrokenRecord), 0)
           == 0;
#else
    (void)path;
    // Without the record the expected failure could not arise, so false makes the callers skip.
    return false;
#endif
}

// Reads the raw bytes, since attributesOf would have to parse a record that is broken on purpose.
// A missing record and one longer than the 64-byte buffer both come back as an empty string.
std::string recordOf(const std::string& path)
{
#ifdef __linux__
    char record[64] = {};
    const ssize_t size = ::lgetxattr(path.c_str(), "user.DOSATTRIB", record, sizeof record);
    return size < 0 ? std::string() : std::string(record, static_cast<std::size_t>(size));
#else
    (void)path;
    return {};
#endif
}

bool isHidden(const std::string& path)
{
    return (attributesOf(path) & AttributeBits::Hidden) != 0;
}

struct OutcomeCase {
    const char* name;
    RecordingHost::Answer answer;
    // Whether the host is to hear of the targets at all: yes after Ok, no after Cancel.
    bool reported;

    // GoogleTest finds this by argument lookup and prints the case name in its messages instead of
    // the raw bytes of the struct.
    friend void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }
};

class ChangeRunTargetOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

// The selection, in list order: z.txt, gone.txt (deleted while the
// confirmation is open), a.txt, link.txt (a link to linked.txt) and
// broken.txt (a record that cannot be read).
TEST_P(ChangeRunTargetOutcomeTest, ReportsEveryTargetInListOrderWithItsOwnReason)
{
    const OutcomeCase& c = GetParam();
    TempTree tree;
    for (const char* file : {"src/z.txt", "src/gone.txt", "src/a.txt", "src/linked.txt", "src/broken.txt"})
        tree.addFile(file, file);
    fs::create_symlink(tree.path("src/linked.txt"), tree.path("src/link.txt"));
    if (!writeBrokenRecord(tree.path("src/broken.txt")))
        GTEST_SKIP() << "no user.DOSATTRIB here";
    RunBench bench;
    bench.host.answer = c.answer;
    // Removing the file at this point means it is still there when the run starts and gone once
    // the targets are changed.
    bench.host.duringConfirmation = [&tree] { fs::remove(tree.path("src/gone.txt")); };
    ChangeRunRequest options = setHiddenOptions(tree.path("src"));
    // Deliberately not in name order, so a run that sorted the selection would fail the path
    // comparison below.
    for (const char* name : {"z.txt", "gone.txt", "a.txt", "link.txt", "broken.txt"})
        options.chosenFiles.push_back(tree.path(std::string("src/") + name));

    const ChangeRunResult result = bench.run(options);

    // These two hold for both answers: the link's target is not changed through the link, and the
    // broken record is not replaced.
    EXPECT_FALSE(isHidden(tree.path("src/linked.txt")));
    EXPECT_EQ(recordOf(tree.path("src/broken.txt")), BrokenRecord);
    expectIdleAfterRun(bench.host, result);
    if (!c.reported) {
        EXPECT_TRUE(bench.host.outcomes.empty());
        EXPECT_FALSE(isHidden(tree.path("src/z.txt")));
        return;
    }
    // Must stop on a mismatch, because the code below indexes the outcomes up to 4.
    ASSERT_EQ(bench.host.outcomes.size(), options.chosenFiles.size());
    // In the order of the selection: z.txt and a.txt change, while gone.txt, link.txt and
    // broken.txt fail. That a.txt changes after gone.txt has failed shows that one failure does
    // not end the run.
    const std::vector<bool> changed = {true, false, true, false, false};
    for (std::size_t n = 0; n < changed.size(); ++n) {
        const RecordingHost::TargetOutcome& outcome = bench.host.outcomes[n];
        SCOPED_TRACE(outcome.path);
        EXPECT_EQ(outcome.path, options.chosenFiles[n]);
        EXPECT_EQ(outcome.changed, changed[n]);
        // Reported after its change, while the bar shows it as the file in hand.
        EXPECT_EQ(outcome.barValue, static_cast<int>(n));
        // A failure is filled in exactly when the target was not changed.
        EXPECT_EQ(outcome.failure.empty(), changed[n]);
        if (!changed[n]) {
            EXPECT_EQ(outcome.failure.path(), outcome.path);
            EXPECT_NE(outcome.failure.operation(), Failure::Operation::None);
            EXPECT_FALSE(outcome.failure.systemError().empty());
        }
    }
    EXPECT_TRUE(isHidden(tree.path("src/z.txt")));
    EXPECT_TRUE(isHidden(tree.path("src/a.txt")));
    // Each failure says its own reason.
    EXPECT_NE(bench.host.outcomes[1].failure.systemError(), bench.host.outcomes[4].failure.systemError());
}

INSTANTIATE_TEST_SUITE_P(Answers, ChangeRunTargetOutcomeTest,
                         ::testing::Values(OutcomeCase{"Ok", RecordingHost::Answer::Ok, true},
                                           OutcomeCase{"Cancel", RecordingHost::Answer::Cancel, false}),
                         [](const ::testing::TestParamInfo<OutcomeCase>& testCase) {
                             // Becomes part of the test's name, so each case name has to be unique
                             // and made of letters, digits or underscores.
                             return std::string(testCase.param.name);
                         });

struct CollectionFailureCase {
    const char* name;
    bool copyMode;

    friend void PrintTo(const CollectionFailureCase& c, std::ostream* out) { *out << c.name; }
};

class ChangeRunCollectionFailureTest : public ::testing::TestWithParam<CollectionFailureCase> {};

// src/ holds a.txt, b.dat and c.txt, all with the archive bit; the filter
// asks for it, so the collector reads b.dat's broken record and fails after
// it has found a.txt.
TEST_P(ChangeRunCollectionFailureTest, StopsWithTheReasonBeforeAnythingIsListedCopiedOrChanged)
{
    const CollectionFailureCase& c = GetParam();
    TempTree tree;
    const FileSystemService fileSystem;
    // The archive bit is set before the broken record is written, because that record then
    // replaces whatever b.dat holds.
    for (const char* file : {"src/a.txt", "src/b.dat", "src/c.txt"})
        fileSystem.getfile(tree.addFile(file, file)).setAttributes(AttributeBits::Archive);
    tree.addFolder("dest");
    const std::string broken = tree.path("src/b.dat");
    if (!writeBrokenRecord(broken))
        GTEST_SKIP() << "no user.DOSATTRIB here";
    RunBench bench;
    ChangeRunRequest options = wholeTreeOptions(tree.path("src"));
    // Dereferences the filter, so wholeTreeOptions has to have set one.
    options.filter->attributeMask = static_cast<std::int16_t>(AttributeBits::Archive);
    if (c.copyMode)
        options.copyDestination = tree.path("dest");

    const ChangeRunResult result = bench.run(options);

    EXPECT_EQ(result.outcome, ChangeRunOutcome::CollectionFailed);
    EXPECT_EQ(bench.host.messages, std::vector<std::string>{CollectionFailedText});
    // Stops here if there is no reason, as the next line reads the first one.
    ASSERT_EQ(bench.host.reasons.size(), 1u);
    EXPECT_EQ(bench.host.reasons[0], result.reason);
    EXPECT_EQ(result.reason.path(), broken);
    EXPECT_NE(result.reason.operation(), Failure::Operation::None);
    EXPECT_FALSE(result.reason.systemError().empty());
    // The user is not asked about a list that could not be completed.
    EXPECT_EQ(bench.host.confirmations, 0);
    // One file on each side of b.dat by name: neither the one already found nor the one after it
    // may change.
    EXPECT_FALSE(isHidden(tree.path("src/a.txt")));
    EXPECT_FALSE(isHidden(tree.path("src/c.txt")));
    EXPECT_EQ(recordOf(broken), BrokenRecord);
    // Proves something in copy mode only, where it shows that copying had not begun when the
    // collection failed. In place, no destination is set and the folder just stays empty.
    EXPECT_TRUE(fs::is_empty(tree.path("dest")));
    expectIdleAfterRun(bench.host, result);
}

INSTANTIATE_TEST_SUITE_P(Runs, ChangeRunCollectionFailureTest,
                         ::testing::Values(CollectionFailureCase{"InPlace", false},
                                           CollectionFailureCase{"CopyMode", true}),
                         [](const ::testing::TestParamInfo<CollectionFailureCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

} // namespace
} // namespace nerika::test
