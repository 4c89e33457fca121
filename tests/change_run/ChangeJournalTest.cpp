#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "change_run/ChangeJournal.h"
#include "platform/AttributeBits.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

using namespace AttributeBits;

// How a run that ended while writing left the end of its journal.
struct EndCase {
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
    std::filesystem::resize_file(journalPath, size - c.cut);

    const ChangeJournal::Contents contents = ChangeJournal::read(journalPath);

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

} // namespace
} // namespace nerika::test
