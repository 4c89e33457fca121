// Every reason to refuse a change is found before anything is copied or
// changed: the whole tree, the copy destination included, is as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "CliRunner.h"
#include "support/TreeSnapshot.h"
#include "cli/CliTexts.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

using testing::HasSubstr;

// One refused command line. Each path is written with "@" because the table is built before any
// scratch tree exists.
struct RefusalCase {
    const char* name;
    // "@" stands for the tree's root: src/ (a.txt, sub/b.txt), dest/ (empty), file.txt.
    std::vector<std::string> arguments;
    // What standard error says, and what it must not.
    std::vector<std::string> said;
    // Most cases leave this empty; the quiet case uses it to check that neither the list nor the
    // count appears.
    std::vector<std::string> unsaid = {};

    // GoogleTest finds this by argument-dependent lookup and shows the case's name instead of the
    // struct's raw bytes.
    friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

class CliRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(CliRefusalTest, RefusesBeforeAnythingIsCopiedOrChanged)
{
    const RefusalCase& c = GetParam();
    TempTree tree;
    tree.addFile("src/a.txt", "alpha");
    tree.addFile("src/sub/b.txt", "bravo");
    tree.addFile("file.txt", "a file");
    tree.addFolder("dest");
    // Replaces the first "@" only, which is enough because no string in the table holds more than
    // one. Inside this test it hides the function of the same name from CliRunner.h. With the root
    // /t, "@/src/a.txt" becomes "/t/src/a.txt"; text without "@" comes back unchanged.
    const auto withRoot = [&](std::string text) {
        if (const std::size_t at = text.find('@'); at != std::string::npos)
            text.replace(at, 1, tree.root());
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(withRoot(argument));
    // Taken once the files are made and before the program starts, so a later difference comes
    // from the run.
    const TreeSnapshot before = snapshotTree(tree.root());

    // The expected texts are the English ones, so the locale must be set before the program
    // starts.
    const ScopedLocale english(EnglishLocale);
    const CliResult result = runProgram(NERIKA_CLI_PATH, arguments);

    EXPECT_EQ(result.exitCode, 1) << result.err;
    for (const std::string& text : c.said)
        EXPECT_THAT(result.err, HasSubstr(withRoot(text)));
    for (const std::string& text : c.unsaid)
        EXPECT_THAT(result.err, testing::Not(HasSubstr(withRoot(text))));
    // The list and the count belong to standard error; a refused change has no result to print.
    EXPECT_EQ(result.out, "");
    // The journal paths lie under the same root, so a journal left behind by a refused run would
    // show up here too.
    EXPECT_EQ(snapshotTree(tree.root()), before);
}

// The first four cases lack --yes and end as cancelled; the others give it, so that the
// destination or the journal is what refuses. "Files: 2" depends on --tree: src/a.txt and
// src/sub/b.txt.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CliRefusalTest,
    testing::Values(
        RefusalCase{"CopyWithoutTerminalOrYes",
                    {"change", "--set", "H", "--copy-to", "@/dest", "@/src"},
                    {"@/src/a.txt", "--yes", cli::EnglishTexts.cancelled}},
        RefusalCase{"CopyWithoutTerminalOrYesIntoAJournal",
                    {"change", "--set", "H", "--copy-to", "@/dest", "--journal", "@/j.jsonl", "@/src"},
                    {"--yes", cli::EnglishTexts.cancelled}},
        RefusalCase{"InPlaceWithoutTerminalOrYes",
                    {"change", "--set", "H", "--tree", "@/src"},
                    {"@/src/sub/b.txt", "Files: 2", cli::EnglishTexts.cancelled}},
        RefusalCase{"QuietWithoutTerminalOrYesListsNothing",
                    {"change", "-q", "--set", "H", "@/src"},
                    {"--yes", cli::EnglishTexts.cancelled},
                    {"@/src/a.txt", "Files: "}},
        RefusalCase{"DestinationThatIsAFile",
                    {"change", "--yes", "--set", "H", "--copy-to", "@/file.txt", "@/src"},
                    {cli::EnglishTexts.destinationRefused, "@/file.txt: cannot copy into: Not a directory"}},
        RefusalCase{"DestinationThatIsMissing",
                    {"change", "--yes", "--set", "H", "--copy-to", "@/nowhere", "@/src"},
                    {cli::EnglishTexts.destinationRefused, "@/nowhere: cannot copy into: No such file or directory"}},
        RefusalCase{"DestinationInsideTheFolder",
                    {"change", "--yes", "--set", "H", "--copy-to", "@/src/sub", "@/src"},
                    {cli::EnglishTexts.destinationRefused, "the destination lies inside the folder to copy"}},
        RefusalCase{"JournalThatCannotBeMade",
                    {"change", "--yes", "--set", "H", "--copy-to", "@/dest", "--journal", "@/nowhere/j.jsonl", "@/src"},
                    {"@/nowhere/j.jsonl"}}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace nerika::test
