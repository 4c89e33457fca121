// The change loop on worker threads against the same run in one thread: the
// same result, the same reports in the same order, the same files on disk,
// with failures in the middle of the list.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChangeRunTestSupport.h"
#include "support/TreeSnapshot.h"
#include "change_run/ChangeRecorder.h"
#include "platform/Failure.h"
#include "platform/AttributeBits.h"
#include "platform/NativeFileSystem.h"
#include "support/CaseName.h"
#include "support/ScopedImmutableFile.h"
#include "support/TempTree.h"

#ifdef __linux__
#include <sys/xattr.h>

#include "platform/posix/SystemCalls.h"
#endif

namespace fs = std::filesystem;

namespace nerika::test {
namespace {

// Enough files for many batches on every worker, in several folders.
constexpr int FilesPerFolder = 150;
constexpr int Folders = 4;


// One tree with files of every starting state and, among them, targets that
// cannot be changed: files removed after they were listed, a record that
// cannot be read, a link, a folder, an immutable file (as root), and two
// names of one file.
class FailingTree {
public:
    FailingTree()
    {
        static constexpr std::uint32_t Starts[] = {0, AttributeBits::ReadOnly, AttributeBits::Hidden,
                                                   AttributeBits::Archive | AttributeBits::System,
                                                   AttributeBits::ReadOnly | AttributeBits::Hidden
                                                       | AttributeBits::Archive};
        for (int folder = 0; folder < Folders; ++folder) {
            for (int i = 0; i < FilesPerFolder; ++i) {
                char name[48];
                std::snprintf(name, sizeof name, "d%d/f%03d.txt", folder, i);
                const std::string path = m_tree.addFile(name, "x");
                NativeFileSystem::writeAttributes(path, Starts[(folder + i) % std::size(Starts)]);
                m_targets.push_back(path);
            }
        }
        // Failures scattered over the list, some in runs of neighbours.
        for (int index : {70, 71, 72, 333, 598})
            m_vanishing.push_back(m_targets[static_cast<std::size_t>(index)]);
#ifdef __linux__
        for (int index : {5, 200, 201, 450}) {
            const std::string& path = m_targets[static_cast<std::size_t>(index)];
            const std::string broken = "not a record";
            ::lsetxattr(path.c_str(), "user.DOSATTRIB", broken.data(), broken.size(), 0);
        }
#endif
        const std::string link = m_tree.path("d1/link.txt");
        fs::create_symlink(m_targets[10], link);
        m_targets.insert(m_targets.begin() + 260, link);
        m_targets.insert(m_targets.begin() + 261, m_tree.addFolder("d2/folder.txt"));
        const std::string second = m_tree.path("d3/second-name.txt");
        fs::create_hard_link(m_targets[400], second);
        m_targets.insert(m_targets.begin() + 401, second);
        m_immutable.emplace(m_targets[500]);
    }

    FailingTree(const FailingTree&) = delete;
    FailingTree& operator=(const FailingTree&) = delete;

    const std::string& root() const noexcept { return m_tree.root(); }
    const std::vector<std::string>& targets() const noexcept { return m_targets; }
    bool hasImmutable() const noexcept { return m_immutable->isSet(); }

    // Removes the files that vanish between the listing and the change.
    void removeVanishing() const
    {
        for (const std::string& path : m_vanishing)
            fs::remove(path);
    }

    // The paths below the tree, relative to it.
    std::string relative(const std::string& text) const
    {
        std::string result = text;
        for (std::size_t at = result.find(root()); at != std::string::npos; at = result.find(root(), at))
            result.replace(at, root().size(), "<tree>");
        return result;
    }

private:
    TempTree m_tree;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_vanishing;
    std::optional<test::ScopedImmutableFile> m_immutable;
};

// Everything below the folder as it lies on disk: each entry's kind, mode
// and raw attribute record (readable or not).
TreeSnapshot rawTree(const std::string& folder)
{
    TreeSnapshot snapshot;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        std::string state = entry.is_symlink() ? "link" : entry.is_directory() ? "folder" : "file";
        state += " mode " + std::to_string(static_cast<unsigned>(fs::symlink_status(entry.path()).permissions()));
#ifdef __linux__
        char record[256];
        const ssize_t size = ::lgetxattr(path.c_str(), "user.DOSATTRIB", record, sizeof record);
        state += size < 0 ? std::string(" no record") : " record " + std::string(record, static_cast<std::size_t>(size));
#endif
        snapshot[fs::relative(entry.path(), folder).generic_string()] = state;
    }
    return snapshot;
}

// What one run left: its result, what the host heard, and the tree after it.
struct RunRecord {
    ChangeRunOutcome outcome{};
    int count = 0;
    std::string reason;
    std::vector<std::string> reports;
    std::vector<int> progressValues;
    TreeSnapshot tree;
};

struct ParallelCase {
    const char* name;
    std::uint32_t OnMask;
    std::uint32_t OffMask;
    bool keepOriginal;
    // The targets come from a collection of the whole tree, not from the list.
    bool collected = false;
};

std::ostream& operator<<(std::ostream& out, const ParallelCase& c)
{
    return out << c.name;
}

RunRecord runOver(const FailingTree& tree, const ParallelCase& c, unsigned threads, int throwAfter = -1,
                  ChangeRecorder* recorder = nullptr)
{
    RunBench bench;
    ChangeRunRequest request;
    request.recorder = recorder;
    request.folder = tree.root();
    request.change = {c.OnMask, c.OffMask, c.keepOriginal};
    request.changeThreads = threads;
    if (c.collected)
        request.filter = FileFilter{"", 0, false, true};
    else
        request.chosenFiles = tree.targets();
    bench.host.duringConfirmation = [&tree] { tree.removeVanishing(); };

    ChangeRunResult result;
    if (throwAfter < 0) {
        result = bench.run(request);
    } else {
        // A host that fails while it is told of a file's outcome.
        struct FailingHost : RecordingHost {
            int throwAfter = 0;
            void targetChanged(const std::string& path, bool changed, const Failure& failure) override
            {
                RecordingHost::targetChanged(path, changed, failure);
                if (static_cast<int>(outcomes.size()) == throwAfter)
                    throw std::runtime_error("the host could not show it");
            }
        } host;
        host.throwAfter = throwAfter;
        host.duringConfirmation = bench.host.duringConfirmation;
        result = ChangeRun(host, bench.TargetFiles, bench.FolderList, bench.collector).run(request);
        bench.host.outcomes = host.outcomes;
        bench.host.progressValues = host.progressValues;
    }

    RunRecord record;
    record.outcome = result.outcome;
    record.count = result.count;
    record.reason = tree.relative(result.reason.text());
    for (const RecordingHost::TargetOutcome& outcome : bench.host.outcomes)
        record.reports.push_back(tree.relative(outcome.path) + (outcome.changed ? " changed" : " failed: ")
                                 + tree.relative(outcome.failure.text()) + " at bar "
                                 + std::to_string(outcome.barValue));
    record.progressValues = bench.host.progressValues;
    record.tree = rawTree(tree.root());
    return record;
}

void expectSameRun(const RunRecord& parallel, const RunRecord& sequential)
{
    EXPECT_EQ(parallel.outcome, sequential.outcome);
    EXPECT_EQ(parallel.count, sequential.count);
    EXPECT_EQ(parallel.reason, sequential.reason);
    ASSERT_EQ(parallel.reports.size(), sequential.reports.size());
    for (std::size_t i = 0; i < sequential.reports.size(); ++i)
        ASSERT_EQ(parallel.reports[i], sequential.reports[i]) << "report " << i;
    EXPECT_EQ(parallel.progressValues, sequential.progressValues);
    EXPECT_EQ(parallel.tree, sequential.tree);
}

// The attribute words of the targets that can be read.
std::map<std::string, std::uint32_t> wordsOf(const std::vector<std::string>& targets)
{
    std::map<std::string, std::uint32_t> words;
    for (const std::string& path : targets) {
        try {
            words[path] = NativeFileSystem::readAttributes(path) & AttributeBits::All;
        } catch (const std::exception&) {
        }
    }
    return words;
}

// Notes what the run gives it, checking as it goes that none of those files
// has been changed yet; from the given call on, it fails.
class CheckingRecorder : public ChangeRecorder {
public:
    explicit CheckingRecorder(int failFromCall = -1) : m_failFromCall(failFromCall) {}

    void record(std::span<const FileToChange> entries) override
    {
        const std::lock_guard lock(m_mutex);
        if (m_failFromCall >= 0 && m_calls++ >= m_failFromCall)
            throw Failure("/journal", Failure::Operation::WriteJournal, ENOSPC, "No space left on device");
        for (const FileToChange& entry : entries) {
            const std::string path(entry.path);
            if ((NativeFileSystem::readAttributes(path) & AttributeBits::All) != entry.before.attributes)
                changedEarly.push_back(path);
            if (!noted.emplace(path, entry.after).second)
                notedTwice.push_back(path);
        }
    }

    std::map<std::string, std::uint32_t> noted;
    std::vector<std::string> changedEarly;
    std::vector<std::string> notedTwice;

private:
    std::mutex m_mutex;
    int m_failFromCall;
    int m_calls = 0;
};

// Every file that the run changed was noted (under one of its names), and
// left as noted.
void expectNotedBeforeChanged(const CheckingRecorder& recorder, const std::map<std::string, std::uint32_t>& before,
                              const std::map<std::string, std::uint32_t>& after)
{
    EXPECT_TRUE(recorder.changedEarly.empty()) << recorder.changedEarly.front();
    EXPECT_TRUE(recorder.notedTwice.empty()) << recorder.notedTwice.front();
    for (const auto& [path, word] : after) {
        if (!before.count(path) || before.at(path) == word)
            continue;
        auto noted = recorder.noted.find(path);
        for (auto other = recorder.noted.begin(); noted == recorder.noted.end() && other != recorder.noted.end();
             ++other) {
            if (fs::equivalent(other->first, path))
                noted = other;
        }
        ASSERT_NE(noted, recorder.noted.end()) << path << " was changed without being noted";
        EXPECT_EQ(word, noted->second) << path;
    }
}

class ChangeRunParallelTest : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(ChangeRunParallelTest, ReportsAndLeavesWhatOneThreadDoes)
{
    const FailingTree sequentialTree;
    const FailingTree parallelTree;

    const RunRecord sequential = runOver(sequentialTree, GetParam(), 1);

#ifdef __linux__
    // Which threads wrote records, to see that the run did use several.
    static std::mutex writersMutex;
    static std::set<std::thread::id> writers;
    writers.clear();
    posix::ScopedSystemCall countWriters(
        &posix::SystemCalls::fsetxattr, +[](int fd, const char* name, const void* value, std::size_t size, int flags) {
            {
                const std::lock_guard lock(writersMutex);
                writers.insert(std::this_thread::get_id());
            }
            return posix::realSystemCalls().fsetxattr(fd, name, value, size, flags);
        });
#endif
    const RunRecord parallel = runOver(parallelTree, GetParam(), 8);

    ASSERT_EQ(sequential.outcome, ChangeRunOutcome::Changed);
    expectSameRun(parallel, sequential);
    // The failures are there to be compared.
    int failed = 0;
    for (const std::string& report : sequential.reports)
        failed += report.find(" failed: ") != std::string::npos ? 1 : 0;
    EXPECT_GE(failed, GetParam().collected ? 4 : 11);
#ifdef __linux__
    const std::lock_guard lock(writersMutex);
    EXPECT_GT(writers.size(), 1u) << "the parallel run wrote from one thread only";
#endif
}

// With a recorder, each file is noted before it is changed, from the same
// read, and the run still reports and leaves what one thread without it does.
TEST_P(ChangeRunParallelTest, NotesEveryFileBeforeChangingIt)
{
    const FailingTree sequentialTree;
    const FailingTree recordedTree;
    const RunRecord sequential = runOver(sequentialTree, GetParam(), 1);

    CheckingRecorder recorder;
    const std::map<std::string, std::uint32_t> before = wordsOf(recordedTree.targets());
    const RunRecord recorded = runOver(recordedTree, GetParam(), 8, -1, &recorder);

    expectSameRun(recorded, sequential);
    expectNotedBeforeChanged(recorder, before, wordsOf(recordedTree.targets()));
    EXPECT_FALSE(recorder.noted.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Masks, ChangeRunParallelTest,
    ::testing::Values(
        ParallelCase{"setHidden", AttributeBits::Hidden, 0, true},
        ParallelCase{"setReadOnly", AttributeBits::ReadOnly, 0, true},
        ParallelCase{"clearReadOnlySetSystem", AttributeBits::System, AttributeBits::ReadOnly, true},
        ParallelCase{"setArchiveNoKeep", AttributeBits::Archive, 0, false},
        ParallelCase{"clearEverythingInOneWrite", 0, 0, false},
        ParallelCase{"setAllFour", AttributeBits::All, 0, true},
        ParallelCase{"collectedTreeSetHiddenClearArchive", AttributeBits::Hidden, AttributeBits::Archive, true,
                     true}),
    CaseName());

// A host that fails while it hears of a file ends the run the same way with
// workers running ahead: the same reports up to there, the same failure, and
// every file it was told of changed as in one thread.
TEST(ChangeRunParallelStopTest, HostFailureEndsTheRunAsInOneThread)
{
    const FailingTree sequentialTree;
    const FailingTree parallelTree;
    const ParallelCase setHidden{"setHidden", AttributeBits::Hidden, 0, true};
    constexpr int Reported = 130;

    const RunRecord sequential = runOver(sequentialTree, setHidden, 1, Reported);
    const RunRecord parallel = runOver(parallelTree, setHidden, 8, Reported);

    ASSERT_EQ(sequential.outcome, ChangeRunOutcome::Failed);
    EXPECT_EQ(parallel.outcome, ChangeRunOutcome::Failed);
    EXPECT_EQ(parallel.reason, sequential.reason);
    EXPECT_EQ(parallel.reports, sequential.reports);
    ASSERT_EQ(sequential.reports.size(), static_cast<std::size_t>(Reported));
    for (int i = 0; i < Reported; ++i) {
        const std::string& path = sequentialTree.targets()[static_cast<std::size_t>(i)];
        const std::string relative = sequentialTree.relative(path).substr(std::string("<tree>/").size());
        if (sequential.tree.count(relative)) {
            EXPECT_EQ(parallel.tree.at(relative), sequential.tree.at(relative)) << relative;
        }
    }
}

// A recorder that fails stops the run with its reason: no file is changed
// that it did not note, and the files reported before are those of one
// thread.
TEST(ChangeRunParallelStopTest, RecorderFailureStopsTheRunAndNothingUnnotedIsChanged)
{
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        const FailingTree tree;
        const ParallelCase setHidden{"setHidden", AttributeBits::Hidden, 0, true};
        // Each call notes a group of files, in one thread as on several.
        CheckingRecorder recorder(3);
        const std::map<std::string, std::uint32_t> before = wordsOf(tree.targets());

        const RunRecord run = runOver(tree, setHidden, threads, -1, &recorder);

        EXPECT_EQ(run.outcome, ChangeRunOutcome::Failed);
        EXPECT_EQ(run.reason, "/journal: cannot write the journal: No space left on device");
        EXPECT_LT(run.reports.size(), tree.targets().size());
        expectNotedBeforeChanged(recorder, before, wordsOf(tree.targets()));
        std::size_t unchanged = 0;
        for (const auto& [path, word] : wordsOf(tree.targets()))
            unchanged += before.count(path) && before.at(path) == word ? 1 : 0;
        EXPECT_GT(unchanged, tree.targets().size() / 2);
    }
}

} // namespace
} // namespace nerika::test
