/*
 * Runs the built nerika-cli on a small scratch tree and checks its exit codes, its two outputs and
 * the attributes left on the files. The fixture lays out the same files for every test, and the
 * parameterized classes add a table of cases to it. Attributes are set and read back through
 * FileSystemService, not through the program's own output. The expected messages are Japanese, so
 * the tests rely on the global environment that is registered before they run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "CliLocale.h"
#include "support/ProgramRun.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/TempTree.h"

#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace nerika {
namespace {

using test::CliInput;
using test::CliResult;
using test::linesOf;
using test::TempTree;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The texts that these tests read are the Japanese ones.
[[maybe_unused]] testing::Environment* const JapaneseRuns =
    testing::AddGlobalTestEnvironment(new test::LocaleEnvironment(test::JapaneseLocale));

// Short names for the tables below, combined with |; 0 there means a file with none of the four.
constexpr std::uint32_t R = AttributeBits::ReadOnly;
constexpr std::uint32_t H = AttributeBits::Hidden;
constexpr std::uint32_t S = AttributeBits::System;
constexpr std::uint32_t A = AttributeBits::Archive;

// Unless a test asks for something else, standard input is a pipe with nothing typed, so the
// program finds no terminal to ask on.
CliResult cli(const std::vector<std::string>& arguments, CliInput input = CliInput::Pipe,
              const std::string& typed = {})
{
    return test::runProgram(NERIKA_CLI_PATH, arguments, input, typed);
}

// The mask drops whatever bits lie outside AttributeBits::All, so the tests can compare with plain
// sums such as H | S | A.
std::uint32_t attributesOf(const std::string& path)
{
    return FileSystemService().getfile(path).Attributes() & AttributeBits::All;
}

void setAttributesOf(const std::string& path, std::uint32_t attributes)
{
    FileSystemService().getfile(path).setAttributes(attributes);
}

// folder/ holds b.txt (hidden), a.TXT (hidden, system, archive), c.dat, a
// name that is not UTF-8, and sub/ with d.txt (read-only) and deeper/e.txt.
class NerikaCliTest : public testing::Test {
protected:
    // Runs before each test on a new fixture object, so no test sees attributes changed by
    // another. c.dat, the name with the byte 0xff and e.txt get no attributes, and several
    // expectations below count on that.
    void SetUp() override
    {
        folder = tree.addFolder("folder");
        setAttributesOf(tree.addFile("folder/b.txt"), H);
        setAttributesOf(tree.addFile("folder/a.TXT"), H | S | A);
        tree.addFile("folder/c.dat");
        tree.addFile("folder/n\xff.txt");
        setAttributesOf(tree.addFile("folder/sub/d.txt"), R);
        tree.addFile("folder/sub/deeper/e.txt");
    }

    std::string at(const std::string& relative) const { return tree.path("folder/" + relative); }

    // Keeps the order given, since the listing is compared in order.
    std::vector<std::string> paths(const std::vector<std::string>& relatives) const
    {
        std::vector<std::string> result;
        for (const std::string& relative : relatives)
            result.push_back(at(relative));
        return result;
    }

    TempTree tree;
    std::string folder;
};

// The options go between "list" and the folder; the expected paths are relative to the folder and
// in the order of the output.
struct ListCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> listed;
};

// GoogleTest picks this up by argument-dependent lookup, so a failure names the case instead of
// dumping the struct's bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes in through WithParamInterface because NerikaCliTest is a plain fixture; that
// way TEST_F and TEST_P tests share one SetUp.
class NerikaCliListTest : public NerikaCliTest, public testing::WithParamInterface<ListCase> {};

TEST_P(NerikaCliListTest, PrintsTheCollectedPathsInOrder)
{
    const ListCase& c = GetParam();
    std::vector<std::string> arguments{"list"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(folder);

    const CliResult result = cli(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // ElementsAreArray compares position by position, so a missing, extra or misplaced path fails
    // the case.
    EXPECT_THAT(linesOf(result.out), ElementsAreArray(paths(c.listed)));
    EXPECT_EQ(result.err, "");
}

// Without --exact one shared letter is enough: "Ar" finds a.TXT by its A and d.txt by its R. With
// --exact the whole set must match, so "H" leaves out a.TXT, which has S and A as well, and no
// filter at all means files without attributes. Letters and extensions match in either case, and a
// filter and an extension given together must both hold.
INSTANTIATE_TEST_SUITE_P(
    Options, NerikaCliListTest,
    testing::Values(
        ListCase{"folderOnly", {}, {"a.TXT", "b.txt", "c.dat", "n\xff.txt"}},
        ListCase{"wholeTree", {"--tree"}, {"a.TXT", "b.txt", "c.dat", "n\xff.txt", "sub/d.txt", "sub/deeper/e.txt"}},
        ListCase{"extension", {"--ext", "txt"}, {"a.TXT", "b.txt", "n\xff.txt"}},
        ListCase{"extensionLeadingDotsDropped", {"--ext", "..TxT", "--tree"},
                 {"a.TXT", "b.txt", "n\xff.txt", "sub/d.txt", "sub/deeper/e.txt"}},
        ListCase{"partialFilter", {"--filter", "h"}, {"a.TXT", "b.txt"}},
        ListCase{"partialFilterAnyOrder", {"--filter", "Ar", "--tree"}, {"a.TXT", "sub/d.txt"}},
        ListCase{"exactFilter", {"--filter", "H", "--exact"}, {"b.txt"}},
        ListCase{"exactFilterAllThree", {"--exact", "--filter", "ash"}, {"a.TXT"}},
        ListCase{"exactAloneMeansNoAttributes", {"--exact", "--tree"}, {"c.dat", "n\xff.txt", "sub/deeper/e.txt"}},
        ListCase{"filterAndExtension", {"--filter", "R", "--ext", "txt", "--tree"}, {"sub/d.txt"}}),
    [](const testing::TestParamInfo<ListCase>& param) { return std::string(param.param.name); });

TEST_F(NerikaCliTest, ListOfAFolderGivenWithTrailingSeparators)
{
    // The extra separators must not reach the output: the expected path has a single "/" between
    // the folder and c.dat.
    const CliResult result = cli({"list", folder + "//", "--ext", "dat"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_THAT(linesOf(result.out), ElementsAre(at("c.dat")));
}

TEST_F(NerikaCliTest, ListOfAMissingFolderFails)
{
    const CliResult result = cli({"list", "--tree", tree.path("nowhere")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("ファイルの選択に失敗しました"));
}

TEST_F(NerikaCliTest, ShowPrintsTheFourLettersAndThePath)
{
    const CliResult result = cli({"show", at("a.TXT"), at("c.dat"), at("sub/d.txt"), at("n\xff.txt")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The columns are R, H, S and A in that order, with "-" for one that is not set, then two
    // spaces and the path. a.TXT has H, S and A but no R, hence "-HSA". The byte 0xff must come
    // out unchanged.
    EXPECT_THAT(linesOf(result.out), ElementsAre("-HSA  " + at("a.TXT"), "----  " + at("c.dat"),
                                               "R---  " + at("sub/d.txt"), "----  " + at("n\xff.txt")));
}

TEST_F(NerikaCliTest, ShowGoesOnPastAMissingFileAndFails)
{
    const std::string missing = at("gone.txt");
    // The good file stands between two that fail, a missing one and a folder, so its line proves
    // that the first failure did not end the run. One failure is enough for exit code 1.
    const CliResult result = cli({"show", missing, at("b.txt"), at("sub")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(linesOf(result.out), ElementsAre("-H--  " + at("b.txt")));
    const std::vector<std::string> errors = linesOf(result.err);
    ASSERT_EQ(errors.size(), 2u) << result.err;
    EXPECT_THAT(errors[0], testing::StartsWith(missing + ": "));
    // Longer than the path and ": " together, so some reason must follow; its wording is left
    // open.
    EXPECT_GT(errors[0].size(), missing.size() + 2);
    EXPECT_THAT(errors[1], testing::StartsWith(at("sub") + ": "));
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class NerikaCliUsageTest : public NerikaCliTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(NerikaCliUsageTest, IsAUsageErrorAndChangesNothing)
{
    std::vector<std::string> arguments = GetParam().arguments;
    // The table is built before the fixture has made its tree, so "FOLDER" holds the place of the
    // real path. Only an argument that is exactly this word is replaced.
    for (std::string& argument : arguments) {
        if (argument == "FOLDER")
            argument = folder;
    }
    const CliResult result = cli(arguments);
    // A usage error is 2, apart from the 1 of a run that failed.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err, "");
    // b.txt starts with H and c.dat with nothing, so a wrongly accepted --clear H would show on
    // the first and a wrongly accepted --set H on the second.
    EXPECT_EQ(attributesOf(at("b.txt")), H);
    EXPECT_EQ(attributesOf(at("c.dat")), 0u);
}

// A change needs at least one of --set, --clear or --no-keep, so --yes or --dry-run alone is not
// enough. Letter lists accept nothing but the known letters: the blank in "H S" is refused just as
// the digit and the Q are.
INSTANTIATE_TEST_SUITE_P(
    Arguments, NerikaCliUsageTest,
    testing::Values(UsageCase{"nothing", {}},
                    UsageCase{"unknownCommand", {"remove", "FOLDER"}},
                    UsageCase{"listWithoutFolder", {"list"}},
                    UsageCase{"listFilesFromWithoutItsFile", {"list", "FOLDER", "--files-from"}},
                    UsageCase{"showWithoutFile", {"show"}},
                    UsageCase{"unknownOption", {"list", "--recursive", "FOLDER"}},
                    UsageCase{"filterLetterUnknown", {"list", "--filter", "HX", "FOLDER"}},
                    UsageCase{"filterDigit", {"list", "--filter", "1", "FOLDER"}},
                    UsageCase{"setLetterUnknown", {"change", "--set", "Q", "--yes", "FOLDER"}},
                    UsageCase{"changeAskingNothing", {"change", "--yes", "FOLDER"}},
                    UsageCase{"dryRunAskingNothing", {"change", "--dry-run", "FOLDER"}},
                    UsageCase{"clearWithBlank", {"change", "--clear", "H S", "--yes", "FOLDER"}},
                    UsageCase{"changeOptionOnList", {"list", "--set", "H", "FOLDER"}},
                    UsageCase{"yesWithoutFolder", {"change", "--set", "H", "--yes"}}),
    [](const testing::TestParamInfo<UsageCase>& param) { return std::string(param.param.name); });

TEST_F(NerikaCliTest, HelpExplainsEveryOption)
{
    // The general help and the help of change must both name these options, on standard output and
    // with exit code 0.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"change", "--help"}}) {
        const CliResult result = cli(arguments);
        EXPECT_EQ(result.exitCode, 0);
        for (const char* option : {"--ext", "--filter", "--exact", "--tree", "--set", "--clear", "--no-keep", "--yes"})
            EXPECT_THAT(result.out, HasSubstr(option)) << arguments.front();
    }
    const CliResult top = cli({"--help"});
    for (const char* word : {"list", "show", "change", "LETTERS"})
        EXPECT_THAT(top.out, HasSubstr(word));
}

TEST_F(NerikaCliTest, ChangeWithoutTerminalOrYesChangesNothing)
{
    // The "y" is typed on purpose: an answer that comes through a pipe does not count, only --yes
    // or a terminal does.
    const CliResult result = cli({"change", "--set", "R", "--no-keep", folder}, CliInput::Pipe, "y\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("--yes"));
    // The targets and their count are still shown, where the question is asked.
    EXPECT_THAT(result.err, HasSubstr(at("c.dat") + "\n"));
    // Without --tree the count takes in only the folder's own files: a.TXT, b.txt, c.dat and the
    // name with the byte 0xff.
    EXPECT_THAT(result.err, HasSubstr("ファイル数：4"));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(attributesOf(at("a.TXT")), H | S | A);
    EXPECT_EQ(attributesOf(at("b.txt")), H);
    EXPECT_EQ(attributesOf(at("c.dat")), 0u);
}

// sub/d.txt shows how far a case reaches: it keeps R unless --tree takes the run below the folder
// and its filters select it.
struct ChangeCase {
    const char* name;
    std::vector<std::string> options;
    // The attributes afterwards of a.TXT (H S A), b.txt (H), c.dat (none), sub/d.txt (R).
    std::uint32_t a, b, c, d;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class NerikaCliChangeTest : public NerikaCliTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(NerikaCliChangeTest, ChangesTheCollectedFiles)
{
    const ChangeCase& c = GetParam();
    std::vector<std::string> arguments{"change", "--yes"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(folder);

    const CliResult result = cli(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("失敗したファイル数：0"));
    // Read back from the files, so a summary that claims success is not enough to pass.
    EXPECT_EQ(attributesOf(at("a.TXT")), c.a);
    EXPECT_EQ(attributesOf(at("b.txt")), c.b);
    EXPECT_EQ(attributesOf(at("c.dat")), c.c);
    EXPECT_EQ(attributesOf(at("sub/d.txt")), c.d);
}

// --set adds and --clear removes, so A set with hs cleared turns a.TXT from H | S | A into A. With
// --no-keep every letter not set is cleared, which leaves S alone, or 0 when nothing is set. A
// letter both set and cleared ends up set. In the exact H case only b.txt is selected, so it alone
// gains R.
INSTANTIATE_TEST_SUITE_P(
    Options, NerikaCliChangeTest,
    testing::Values(ChangeCase{"setReadOnly", {"--set", "r"}, R | H | S | A, R | H, R, R},
                    ChangeCase{"setAndClear", {"--set", "A", "--clear", "hs"}, A, A, A, R},
                    ChangeCase{"noKeepClearsTheRest", {"--set", "S", "--no-keep"}, S, S, S, R},
                    ChangeCase{"noKeepAloneClearsAll", {"--no-keep", "--tree"}, 0, 0, 0, 0},
                    ChangeCase{"bothSetAndClearSets", {"--set", "H", "--clear", "H"}, H | S | A, H, H, R},
                    ChangeCase{"onlyTheFilteredFiles", {"--filter", "H", "--exact", "--set", "R", "--tree"},
                               H | S | A, R | H, 0, R},
                    ChangeCase{"wholeTreeByExtension", {"--tree", "--ext", ".txt", "--clear", "RHSA"}, 0, 0, 0,
                               0}),
    [](const testing::TestParamInfo<ChangeCase>& param) { return std::string(param.param.name); });

TEST_F(NerikaCliTest, ChangeShowsTargetsCountAndResult)
{
    const CliResult result = cli({"change", "--yes", "--ext", "txt", "--set", "A", folder});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The confirmation goes where the question would be asked; the result to standard output.
    const std::vector<std::string> err = linesOf(result.err);
    // Only the first four lines are pinned down, the three targets and their count; the size is
    // checked first so that begin() + 4 stays within the vector.
    ASSERT_GE(err.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(err.begin(), err.begin() + 4),
                ElementsAre(at("a.TXT"), at("b.txt"), at("n\xff.txt"), "ファイル数：3"));
    // a.TXT has the archive attribute already: it is not written.
    EXPECT_THAT(linesOf(result.out), ElementsAre("変更したファイル数：2", "変更不要のファイル数：1", "失敗したファイル数：0"));
    // No terminal: no progress drawn.
    EXPECT_THAT(result.err, Not(HasSubstr("変更中")));
    EXPECT_EQ(attributesOf(at("n\xff.txt")), A);
}

TEST_F(NerikaCliTest, ChangeWithNoTargetSaysSo)
{
    const CliResult result = cli({"change", "--yes", "--ext", "doc", "--set", "H", folder});
    // Finding nothing to change is no failure, so the exit code stays 0.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_THAT(result.out, HasSubstr("ファイルが選択されていません！"));
}

TEST_F(NerikaCliTest, ChangeOfAMissingFolderFails)
{
    const CliResult result = cli({"change", "--yes", "--set", "H", tree.path("nowhere")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("ファイルの選択に失敗しました"));
}

TEST_F(NerikaCliTest, ChangeReportsEachFailedFileAndGoesOn)
{
#ifdef __linux__
    // A record that cannot be read is never overwritten: the change of that file fails.
    const std::string broken = at("b.txt");
    // Stored without a terminating zero, 12 bytes in all.
    const std::string record = "not a record";
    // With flags of 0 lsetxattr creates the attribute or replaces an existing one, so the call
    // works whether or not b.txt already carries a record.
    ASSERT_EQ(::lsetxattr(broken.c_str(), "user.DOSATTRIB", record.data(), record.size(), 0), 0);

    const CliResult result = cli({"change", "--yes", "--set", "R", folder});
    EXPECT_EQ(result.exitCode, 1);
    // The four files of the folder split into 3 changed, 0 that needed nothing and 1 failed.
    // Matching the lines as one text also fixes their order.
    EXPECT_THAT(result.out, HasSubstr("変更したファイル数：3\n変更不要のファイル数：0\n失敗したファイル数：1\n"));
    // After the confirmation list: the failed file with its reason.
    const std::vector<std::string> errors = linesOf(result.err);
    ASSERT_FALSE(errors.empty());
    // The failure comes after the list of targets, which is on standard error too, so the last
    // line is the one to read.
    EXPECT_THAT(errors.back(), testing::StartsWith(broken + ": "));
    EXPECT_GT(errors.back().size(), broken.size() + 2);

    // The files on either side of b.txt in the order were still changed.
    EXPECT_EQ(attributesOf(at("a.TXT")), R | H | S | A);
    EXPECT_EQ(attributesOf(at("c.dat")), R);
    // Zeroed and longer than the 12 bytes of the record, so the text ends in a zero and can be
    // read as a string. Comparing the length as well catches a record that was rewritten in
    // another size.
    char kept[64] = {};
    EXPECT_EQ(::lgetxattr(broken.c_str(), "user.DOSATTRIB", kept, sizeof kept), static_cast<ssize_t>(record.size()));
    EXPECT_EQ(std::string(kept), record);
#else
    GTEST_SKIP() << "needs user.DOSATTRIB";
#endif
}

// As with "FOLDER" above, the word is swapped for the real path at run time, when the tree exists.
struct CollectionFailureCase {
    const char* name;
    // "DEST" stands for an empty folder beside FOLDER.
    std::vector<std::string> options;
};

void PrintTo(const CollectionFailureCase& c, std::ostream* os) { *os << c.name; }

class NerikaCliCollectionFailureTest : public NerikaCliTest,
                                       public testing::WithParamInterface<CollectionFailureCase> {};

// The filter needs the attributes, and b.txt's record cannot be read: the
// collection fails after it has found a.TXT. What it found is not the list
// that was asked for, so nothing is listed, copied or changed.
TEST_P(NerikaCliCollectionFailureTest, ChangesNothingOfAListCutShort)
{
#ifdef __linux__
    const std::string record = "not a record";
    ASSERT_EQ(::lsetxattr(at("b.txt").c_str(), "user.DOSATTRIB", record.data(), record.size(), 0), 0);
    // Made for the in-place cases too, so the check that it is empty needs no branch of its own.
    const std::string destination = tree.addFolder("dest");
    // a.TXT is the file that has A, so a run that went on with the cut-short list would give it R,
    // or copy it to the destination.
    std::vector<std::string> arguments{"change", "--yes", "--set", "R", "--filter", "A"};
    for (const std::string& option : GetParam().options)
        arguments.push_back(option == "DEST" ? destination : option);
    arguments.push_back(folder);

    const CliResult result = cli(arguments);

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("ファイルの選択に失敗しました"));
    // Each line of the summary contains this word, so its absence shows that no result was
    // printed.
    EXPECT_THAT(result.out, Not(HasSubstr("ファイル数")));
    EXPECT_EQ(attributesOf(at("a.TXT")), H | S | A);
    EXPECT_TRUE(std::filesystem::is_empty(destination));
#else
    GTEST_SKIP() << "needs user.DOSATTRIB";
#endif
}

// The same failure is tried on one folder, on the whole tree and ahead of a copy.
INSTANTIATE_TEST_SUITE_P(Runs, NerikaCliCollectionFailureTest,
                         testing::Values(CollectionFailureCase{"inPlace", {}},
                                         CollectionFailureCase{"inPlaceWholeTree", {"--tree"}},
                                         CollectionFailureCase{"copyTo", {"--copy-to", "DEST"}}),
                         [](const testing::TestParamInfo<CollectionFailureCase>& param) {
                             return std::string(param.param.name);
                         });

// typed is what the program reads from its terminal, line end included; changes tells whether that
// answer lets the run go ahead.
struct AnswerCase {
    const char* name;
    std::string typed;
    bool changes;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class NerikaCliTerminalTest : public NerikaCliTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(NerikaCliTerminalTest, AsksOnATerminal)
{
    const AnswerCase& c = GetParam();
    // --ext dat leaves c.dat as the single target. It starts with no attributes, so it reads S
    // after a yes and 0 after a no.
    const CliResult result = cli({"change", "--set", "S", "--ext", "dat", folder}, CliInput::Terminal, c.typed);

    EXPECT_THAT(result.err, HasSubstr("[y/N]"));
    if (c.changes) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(attributesOf(at("c.dat")), S);
        // Progress on the terminal, cleared when the run is done.
        const std::size_t drawn = result.err.rfind("変更中…");
        ASSERT_NE(drawn, std::string::npos) << result.err;
        // Searching from the last drawn line on, a carriage return followed by blanks must come
        // after it: that is how the line is wiped.
        EXPECT_NE(result.err.find("\r    ", drawn), std::string::npos) << result.err;
    } else {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(attributesOf(at("c.dat")), 0u);
        EXPECT_THAT(result.err, HasSubstr("処理を中止しました"));
        // A refused run must not print the summary either, not even one with zero counts.
        EXPECT_THAT(result.out, Not(HasSubstr("変更したファイル数")));
    }
}

// Only a typed yes goes ahead; an empty line falls to the default N. The character \x04 is Ctrl-D,
// which a terminal reading line by line turns into end of input when the line is empty.
INSTANTIATE_TEST_SUITE_P(Answers, NerikaCliTerminalTest,
                         testing::Values(AnswerCase{"yes", "y\n", true},
                                         AnswerCase{"yesWord", "yes\n", true},
                                         AnswerCase{"no", "n\n", false},
                                         AnswerCase{"emptyLineIsNo", "\n", false},
                                         AnswerCase{"endOfInputIsNo", "\x04", false}),
                         [](const testing::TestParamInfo<AnswerCase>& param) {
                             return std::string(param.param.name);
                         });

// drawn and counted are separate because -q drops the counts but leaves the progress line on a
// terminal.
struct UndoProgressCase {
    const char* name;
    CliInput input;
    std::vector<std::string> options;
    bool drawn;
    // -q: the counts only when a file was not put back.
    bool counted = true;
};

void PrintTo(const UndoProgressCase& c, std::ostream* os) { *os << c.name; }

class NerikaCliUndoProgressTest : public NerikaCliTest, public testing::WithParamInterface<UndoProgressCase> {};

// undo draws the progress line as change does (5 files to put back; a.TXT
// already had S): on a terminal only, unless
// --no-progress, and blanked before the counts.
TEST_P(NerikaCliUndoProgressTest, DrawsTheLineOnATerminalAndClearsIt)
{
    const UndoProgressCase& c = GetParam();
    // Beside the folder, not in it, so the --tree run does not collect its own journal.
    const std::string journal = tree.path("journal.jsonl");
    // The undo needs a journal with changes in it, so nothing after this line makes sense if the
    // change failed. This run uses a pipe and -q; only the undo below gets the input of the case.
    ASSERT_EQ(cli({"change", "-q", "-y", "--tree", "--set", "S", "--journal", journal, folder}).exitCode, 0);
    std::vector<std::string> arguments{"undo"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(journal);
    const CliResult result = cli(arguments, c.input, "");

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // c.dat had no attributes before the change gave it S, so 0 shows that the undo really put it
    // back.
    EXPECT_EQ(attributesOf(at("c.dat")), 0u);
    if (c.counted)
        EXPECT_THAT(result.out, HasSubstr("元に戻したファイル数：5"));
    else
        EXPECT_EQ(result.out, "");
    // The tree has six files and a.TXT already had S, so five were changed and the line starts at
    // 0 of 5. The last such line is taken, and the blanking is looked for after it.
    const std::size_t drawn = result.err.rfind("元に戻し中… 0 / 5");
    if (c.drawn) {
        ASSERT_NE(drawn, std::string::npos) << result.err;
        // Blanked over its whole width, then the cursor back at the start.
        const std::size_t blanked = result.err.find("\r    ", drawn);
        ASSERT_NE(blanked, std::string::npos) << result.err;
        // From just behind the carriage return, nothing but blanks may stand before the next one;
        // leftover text of the progress line would make the two positions differ.
        EXPECT_EQ(result.err.find_first_not_of(' ', blanked + 1), result.err.find('\r', blanked + 1)) << result.err;
    } else {
        EXPECT_EQ(result.err.find("元に戻し中"), std::string::npos) << result.err;
        // Even a lone carriage return would mean that the line was drawn or wiped, so none may
        // appear at all.
        EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
    }
}

// On a terminal --no-progress silences the line and -q does not, while a pipe never gets it.
INSTANTIATE_TEST_SUITE_P(Outputs, NerikaCliUndoProgressTest,
                         testing::Values(UndoProgressCase{"terminal", CliInput::Terminal, {}, true},
                                         UndoProgressCase{"terminalNoProgress", CliInput::Terminal, {"--no-progress"}, false},
                                         UndoProgressCase{"pipe", CliInput::Pipe, {}, false},
                                         UndoProgressCase{"terminalQuiet", CliInput::Terminal, {"-q"}, true, false}),
                         [](const testing::TestParamInfo<UndoProgressCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace nerika
