// Copy mode into a DEST/NAME that holds the user's own files: what the copy
// replaces comes back exactly when the run is undone, and goes only when the
// change is confirmed and done.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "ChangeRunTestSupport.h"
#include "support/TreeSnapshot.h"
#include "support/ExactTree.h"
#include "support/TempTree.h"

namespace fs = std::filesystem;

namespace nerika::test {
namespace {

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// src/ is copied into dest/src/, which holds the user's own a.txt (a namesake
// of src/a.txt, with a record, another attribute, its own mode and time),
// sub/c.txt (read-only), a link notes.txt where src/ has a file, and
// mine.txt, which src/ has not.
struct KeptTree {
    KeptTree()
    {
        tree.addFile("src/a.txt", "alpha");
        tree.addFile("src/b.log", "bravo");
        tree.addFile("src/notes.txt", "notes");
        tree.addFile("src/sub/c.txt", "charlie");
        tree.addFile("src/sub/deep/d.txt", "delta");
        tree.addFile("outside/o.txt", "nobody's business");
        tree.addFile("dest/src/a.txt", "the user's a");
        tree.addFile("dest/src/sub/c.txt", "the user's c");
        tree.addFile("dest/src/mine.txt", "the user's own");
        fs::create_symlink("mine.txt", tree.path("dest/src/notes.txt"));
        const std::string record("\0\0\x03\0\x03\0\0\0\x22\0\0\0", 12);
        ::lsetxattr(tree.path("dest/src/a.txt").c_str(), "user.DOSATTRIB", record.data(), record.size(), 0);
        ::lsetxattr(tree.path("dest/src/a.txt").c_str(), "user.origin", "mine", 4, 0);
        ::chmod(tree.path("dest/src/a.txt").c_str(), 0604);
        ::chmod(tree.path("dest/src/sub/c.txt").c_str(), 0444);
        const timespec old[2] = {{1'200'000'000, 5}, {1'200'000'000, 5}};
        for (const char* path : {"dest/src/a.txt", "dest/src/sub/c.txt", "dest/src/notes.txt", "dest/src/sub",
                                 "dest/src"})
            ::utimensat(AT_FDCWD, tree.path(path).c_str(), old, AT_SYMLINK_NOFOLLOW);
    }

    ChangeRunRequest request(const std::string& extension) const
    {
        ChangeRunRequest request = wholeTreeOptions(tree.path("src"), extension);
        request.copyDestination = tree.path("dest");
        return request;
    }

    TempTree tree;
};

struct KeptCase {
    const char* name;
    std::string extension;
    RecordingHost::Answer answer;
    // Makes the copy fail part of the way through.
    std::function<void(const KeptTree&)> breakCopy;
    bool ordinaryUserOnly;
    ChangeRunOutcome outcome;
    std::vector<std::string> messages;

    friend void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }
};

class ChangeRunKeptFilesTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(ChangeRunKeptFilesTest, NothingThatWasThereIsLost)
{
    const KeptCase& c = GetParam();
    if (c.ordinaryUserOnly && !runningAsOrdinaryUser())
        GTEST_SKIP() << "root reads any file";
    KeptTree t;
    if (c.breakCopy)
        c.breakCopy(t);
    const ExactTree before = snapshotExactly(t.tree.root());
    RunBench bench;
    bench.host.answer = c.answer;
    std::string underConfirmation;
    bench.host.duringConfirmation = [&] { underConfirmation = contentOf(t.tree.path("dest/src/a.txt")); };

    const ChangeRunResult result = bench.run(t.request(c.extension));

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(bench.host.messages, c.messages);
    EXPECT_TRUE(result.keptLeft.empty());
    expectIdleAfterRun(bench.host, result);
    ExactTree after = snapshotExactly(t.tree.root());
    for (const auto& [path, description] : after)
        EXPECT_EQ(path.find(".nerika-kept-"), std::string::npos) << path;

    if (c.outcome == ChangeRunOutcome::Changed) {
        // The user saw the copy and said yes: the replaced files are gone,
        // the copies changed, everything else as it was.
        EXPECT_EQ(underConfirmation, "alpha");
        EXPECT_EQ(result.keptAside, 3u);
        EXPECT_EQ(contentOf(t.tree.path("dest/src/a.txt")), "alpha");
        EXPECT_FALSE(fs::is_symlink(t.tree.path("dest/src/notes.txt")));
        for (const char* path : {"dest/src/a.txt", "dest/src/notes.txt", "dest/src/sub/c.txt"})
            EXPECT_TRUE(attributesOf(t.tree.path(path)) & AttributeBits::Hidden) << path;
        for (const std::string path : {"src", "src/a.txt", "src/sub/c.txt", "dest/src/mine.txt", "outside/o.txt"})
            EXPECT_EQ(after.at(path), before.at(path)) << path;
        return;
    }
    // Undone: every entry that was there is back as it was (content, mode,
    // every record, times; the folders' too); only the copy's new files stay,
    // as the run's message says.
    for (const auto& [path, description] : before) {
        ASSERT_TRUE(after.count(path)) << path;
        EXPECT_EQ(after.at(path), description) << path;
        after.erase(path);
    }
    for (const auto& [path, description] : after)
        EXPECT_EQ(path.rfind("dest/src/", 0), 0u) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ChangeRunKeptFilesTest,
    ::testing::Values(
        KeptCase{"AnsweredNo", "txt", RecordingHost::Answer::Cancel, nullptr, false, ChangeRunOutcome::Cancelled,
                 {CancelledText, CopyKeptText}},
        KeptCase{"AnsweredYes", "txt", RecordingHost::Answer::Ok, nullptr, false, ChangeRunOutcome::Changed, {}},
        KeptCase{"NoTarget", "bmp", RecordingHost::Answer::Ok, nullptr, false, ChangeRunOutcome::NoTarget,
                 {NoTargetText, CopyKeptText}},
        // A folder of the source where the destination has a file of that
        // name: the copy stops there.
        KeptCase{"CopyFailsHalfWay", "txt", RecordingHost::Answer::Ok,
                 [](const KeptTree& t) {
                     t.tree.addFile("src/zz/z.txt", "zulu");
                     t.tree.addFile("dest/src/zz", "a file of the user's where src has a folder");
                 },
                 false, ChangeRunOutcome::Failed, {FailureText}},
        KeptCase{"UnreadableSourceFileAsOrdinaryUser", "txt", RecordingHost::Answer::Ok,
                 [](const KeptTree& t) { ::chmod(t.tree.path("src/b.log").c_str(), 0); }, true,
                 ChangeRunOutcome::Failed, {FailureText}}),
    [](const ::testing::TestParamInfo<KeptCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace nerika::test
