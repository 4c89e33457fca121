/*
 * Writes change journals to a temporary folder and reads them back to check what survives. The
 * first test records two files, shortens the closed journal by a few bytes and compares the
 * entries and the refused line that reading reports. The second lets several threads record groups
 * into one journal, then looks for each path once and checks sample entries against values
 * computed from thread and group number. In both, the journal object is gone before its file is
 * read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "change_run/ChangeJournal.h"
#include "platform/AttributeBits.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

using namespace AttributeBits;

// How a run that ended while writing left the end of its journal.
struct EndCase {
    // Becomes the end of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores.
    const char* name;
    // Bytes taken off the end of a journal of a header and two file lines.
    std::size_t cut;
    // The entries that can still be followed.
    std::size_t entries;
    // Whether the second file's line is named as cut off.
    bool cutOff;
};

class JournalEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(JournalEnds, ALastLineWithoutItsLineEndIsNamedAsCutOff)
{
    const EndCase& c = GetParam();
    TempTree tree;
    const std::string journalPath = tree.path("journal.jsonl");
    {
        ChangeJournal journal(journalPath);
        journal.beginRun(tree.root(), AttributeChange{Hidden, 0, true});
        FileState before;
        before.attributes = Archive;
        before.permissions = 0644;
        const std::string first = tree.path("a.txt");
        const std::string second = tree.path("b.txt");
        const ChangeRecorder::FileToChange lines[] = {{first, before, Archive | Hidden}, {second, before, Archive | Hidden}};
        journal.record(std::span(lines, 1));
        journal.record(std::span(lines + 1, 1));
        journal.sync();
    }
    const auto size = std::filesystem::file_size(journalPath);
    // A cut of 0 leaves the file as it was; 20 takes the line end and the 19 bytes before it.
    std::filesystem::resize_file(journalPath, size - c.cut);

    const ChangeJournal::Contents contents = ChangeJournal::read(journalPath);

    // With a cut of 1 the last line counts twice over: it is among the 2 entries and is also the
    // one refused line.
    EXPECT_EQ(contents.entries.size(), c.entries);
    if (c.cutOff) {
        ASSERT_EQ(contents.refused.size(), 1u);
        EXPECT_TRUE(contents.refused[0].cutOff);
        EXPECT_EQ(contents.refused[0].line, 3u);
        EXPECT_EQ(contents.refused[0].reason, Failure::Reason::LineCutOff);
    } else {
        EXPECT_TRUE(contents.refused.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, JournalEnds,
                         ::testing::Values(EndCase{"Whole", 0, 2, false},
                                           // The end fell just before the line end: what was written reads.
                                           EndCase{"JustBeforeTheLineEnd", 1, 2, true},
                                           EndCase{"InTheMiddleOfTheLine", 20, 1, true}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Groups noted by many threads at once, as a run's workers note them: every
// line is whole, once, with what its group said, whichever thread wrote it.
TEST(JournalFromManyThreads, EveryLineOfEveryGroupIsThereOnceAndWhole)
{
    TempTree tree;
    const std::string journalPath = tree.path("journal.jsonl");
    constexpr int Threads = 8;
    constexpr int Groups = 300;
    constexpr int Lines = 5;
    {
        ChangeJournal journal(journalPath);
        journal.beginRun(tree.root(), AttributeChange{Hidden, 0, true});
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            // The thread number is captured by value because the loop goes on changing it; the
            // rest is shared by reference and outlives the joined threads.
            threads.emplace_back([&, t] {
                for (int g = 0; g < Groups; ++g) {
                    std::vector<std::string> paths;
                    std::vector<ChangeRecorder::FileToChange> group;
                    FileState before;
                    // Marks the entry with its thread: thread 3 records 0603.
                    before.permissions = 0600 + static_cast<std::uint32_t>(t);
                    // Lengths run from 0 to 39 and start again, so group 45 records 5 bytes and
                    // group 40 an empty record.
                    before.records.push_back({"user.DOSATTRIB", std::string(static_cast<std::size_t>(g % 40), 'x')});
                    for (int l = 0; l < Lines; ++l)
                        paths.push_back(tree.path("t" + std::to_string(t) + "/g" + std::to_string(g) + "-" + std::to_string(l)));
                    // A second loop, so the vector of paths no longer grows and moves its strings
                    // once group entries are made from them.
                    for (const std::string& path : paths)
                        group.push_back({path, before, Hidden});
                    journal.record(group);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // 8 * 300 * 5 = 12000 lines, counted only after every thread has been joined.
        EXPECT_EQ(journal.recorded(), static_cast<std::size_t>(Threads * Groups * Lines));
        journal.sync();
    }

    const ChangeJournal::Contents contents = ChangeJournal::read(journalPath);

    EXPECT_TRUE(contents.refused.empty());
    ASSERT_EQ(contents.entries.size(), static_cast<std::size_t>(Threads * Groups * Lines));
    std::map<std::string, const ChangeJournal::Entry*> byPath;
    // A repeated path makes emplace return false; with the total already checked, no repeat means
    // 12000 different paths.
    for (const ChangeJournal::Entry& entry : contents.entries)
        EXPECT_TRUE(byPath.emplace(entry.path, &entry).second) << entry.path;
    for (int t = 0; t < Threads; ++t) {
        for (int g = 0; g < Groups; ++g) {
            const std::string path = tree.path("t" + std::to_string(t) + "/g" + std::to_string(g) + "-0");
            ASSERT_TRUE(byPath.count(path)) << path;
            const ChangeJournal::Entry& entry = *byPath.at(path);
            EXPECT_EQ(entry.before.permissions, 0600u + static_cast<std::uint32_t>(t));
            ASSERT_EQ(entry.before.records.size(), 1u);
            EXPECT_EQ(entry.before.records[0].bytes, std::string(static_cast<std::size_t>(g % 40), 'x'));
        }
    }
}

} // namespace
} // namespace nerika::test
