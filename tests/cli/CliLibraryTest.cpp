// The nerika_cli library in this process: the parser's results, and the
// commands (their output, full paths, a failed write of the output), the
// commands also through the built program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CliLocale.h"
#include "CliRunner.h"
#include "cli/CliOptions.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

using cli::CliOptions;
using testing::ElementsAre;
using testing::HasSubstr;

// The texts that these tests read are the Japanese ones, but where a test
// sets its own locale.
[[maybe_unused]] testing::Environment* const JapaneseRuns =
    testing::AddGlobalTestEnvironment(new LocaleEnvironment(JapaneseLocale));

// Checks the command-line library at two levels. The parser tests call the parser directly and
// read the options, exit code and text it gives back. The command tests build a temporary tree,
// run one command in it and compare what was printed, some also the exit code and the files'
// attributes. Those are crossed with CliWay::InProcess and CliWay::Program, so both ways must meet
// the same expectations. Expected texts are Japanese through the global environment above; a test
// that needs English ones creates its own ScopedLocale before the run.
constexpr std::uint32_t R = AttributeBits::ReadOnly;
constexpr std::uint32_t H = AttributeBits::Hidden;
constexpr std::uint32_t S = AttributeBits::System;
constexpr std::uint32_t A = AttributeBits::Archive;

// What one call of the parser gave back. options is empty when there is no command to run, as
// after --help or a usage error, and exitCode then says how the program would end.
struct Parsed {
    int exitCode = 0;
    std::optional<CliOptions> options;
    std::string out;
    std::string err;
};

// Calls the parser as main would, with a program name in front, but with string streams in place
// of the standard ones so that a test can read the texts.
Parsed parse(const std::vector<std::string>& arguments)
{
    // Holds pointers into the strings of arguments, which the caller keeps alive until parse
    // returns.
    std::vector<const char*> argv{"nerika-cli"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    cli::CliParseResult result = cli::parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    // The texts are copied out here because both streams end with this function.
    return {result.exitCode, std::move(result.options), out.str(), err.str()};
}

TEST(CliParserTest, ListTurnsItsOptionsIntoTheCollectorsFilter)
{
    // Each value is written untidily on purpose: the leading dots of "..TxT" go but its case
    // stays, "hS" mixes letter cases and still gives H | S, and "dir//" loses both separators.
    const Parsed p = parse({"list", "--ext", "..TxT", "--filter", "hS", "--exact", "--tree", "dir//"});
    ASSERT_TRUE(p.options) << p.err;
    EXPECT_EQ(p.options->command, CliOptions::Command::List);
    EXPECT_EQ(p.options->folder, "dir");
    EXPECT_EQ(p.options->extension, "TxT");
    EXPECT_EQ(p.options->filterBits, H | S);
    EXPECT_TRUE(p.options->exactMatch);
    EXPECT_TRUE(p.options->wholeTree);
}

TEST(CliParserTest, ChangeTurnsLettersIntoBitsAndCopyModeImpliesTheTree)
{
    // There is no --tree among these arguments, so wholeTree can only come from --copy-to. "rh"
    // gives R | H whatever the order and case of its letters.
    const Parsed p = parse({"change", "--set", "rh", "--clear", "A", "--no-keep", "--copy-to", "d", "--yes", "f"});
    ASSERT_TRUE(p.options) << p.err;
    EXPECT_EQ(p.options->command, CliOptions::Command::Change);
    EXPECT_EQ(p.options->change.set, R | H);
    EXPECT_EQ(p.options->change.clear, A);
    EXPECT_FALSE(p.options->change.keep);
    EXPECT_TRUE(p.options->copyMode);
    EXPECT_EQ(p.options->copyDestination, "d");
    EXPECT_TRUE(p.options->wholeTree);
    EXPECT_TRUE(p.options->assumeYes);

    // The smallest useful change, which pins the defaults: keep is on, and copy mode, the whole
    // tree and assumeYes are off.
    const Parsed plain = parse({"change", "--set", "H", "f"});
    ASSERT_TRUE(plain.options) << plain.err;
    EXPECT_EQ(plain.options->change.set, H);
    EXPECT_EQ(plain.options->change.clear, 0u);
    EXPECT_TRUE(plain.options->change.keep);
    EXPECT_FALSE(plain.options->copyMode);
    EXPECT_FALSE(plain.options->wholeTree);
    EXPECT_FALSE(plain.options->assumeYes);

    // Clearing everything asks for something; nothing at all is a usage error.
    EXPECT_TRUE(parse({"change", "--no-keep", "f"}).options);
    const Parsed nothing = parse({"change", "f"});
    EXPECT_FALSE(nothing.options);
    EXPECT_EQ(nothing.exitCode, cli::ExitUsage);
}

TEST(CliParserTest, ShowTakesEveryFile)
{
    // "b b" holds a space and must stay one file, since each argument is one path.
    const Parsed p = parse({"show", "a", "b b"});
    ASSERT_TRUE(p.options) << p.err;
    EXPECT_EQ(p.options->command, CliOptions::Command::Show);
    EXPECT_THAT(p.options->files, ElementsAre("a", "b b"));
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* said; // a part of the message on standard error

    // GoogleTest finds this by argument-dependent lookup and prints the name of a failing case
    // instead of its raw bytes.
    friend void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }
};

class CliUsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageTest, EndsWithExitCodeTwoAndAMessage)
{
    const Parsed p = parse(GetParam().arguments);
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.exitCode, cli::ExitUsage);
    // Only a part is compared, mostly the option at fault, so the rest of the message can be
    // reworded freely.
    EXPECT_THAT(p.err, HasSubstr(GetParam().said));
}

// "rx" checks that one good letter does not excuse a bad one: r is accepted in the --set test
// above, but x must still fail the whole value.
INSTANTIATE_TEST_SUITE_P(
    Errors, CliUsageTest,
    testing::Values(UsageCase{"NoCommand", {}, "コマンドを指定してください"}, UsageCase{"NoPath", {"list"}, "PATH"},
                    UsageCase{"FilterLetter", {"list", "--filter", "x", "f"}, "--filter"},
                    UsageCase{"SetLetter", {"change", "--set", "Q", "f"}, "--set"},
                    UsageCase{"ClearLetter", {"change", "--clear", "rx", "f"}, "--clear"},
                    UsageCase{"UnknownOption", {"show", "--all", "f"}, "--all"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST(CliParserTest, HelpGoesToStandardOutputAndEndsWell)
{
    // Has to come before parse, because the help text is written during that call.
    const ScopedLocale english(EnglishLocale);
    const Parsed p = parse({"--help"});
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.exitCode, cli::ExitSuccess);
    EXPECT_THAT(p.out, HasSubstr("Prints the full path of every file"));
    EXPECT_EQ(p.err, "");
}

struct RelativeCase {
    const char* name;
    std::vector<std::string> arguments; // run in the tree's root

    friend void PrintTo(const RelativeCase& c, std::ostream* out) { *out << c.name; }
};

// Each test pairs one way of writing the folder with one way of running the command.
class CliFullPathTest : public testing::TestWithParam<std::tuple<RelativeCase, CliWay>> {};

// The targets are the full paths, as --help says, however FOLDER was written.
TEST_P(CliFullPathTest, ARelativeFolderGivesFullPaths)
{
    const auto& [c, way] = GetParam();
    TempTree tree;
    tree.addFile("folder/a.txt", "alpha");
    tree.addFile("folder/sub/b.txt", "bravo");
    // Canonical, because the temporary folder may itself lie behind a link while the expected path
    // is the real one.
    const std::string full = std::filesystem::canonical(tree.root()).string();
    // Declared after tree, so it is destroyed before the tree is.
    const ScopedCurrentFolder inTree(full);

    const CliResult result = runCli(way, c.arguments);

    // The confirmation list goes where its question is asked, to standard error.
    const std::vector<std::string> lines = linesOf(c.arguments[0] == "change" ? result.err : result.out);
    // Asserted, because lines[0] below needs at least one line.
    ASSERT_GE(lines.size(), 1u) << result.err;
    // Only the first line is compared, since a confirmation list goes on with further lines after
    // the files.
    EXPECT_EQ(lines[0], full + "/folder/a.txt");
}

// Four spellings times two ways give eight tests. "./folder/" and "folder/sub/.." must both come
// out as the plain folder's full path.
INSTANTIATE_TEST_SUITE_P(
    Folders, CliFullPathTest,
    testing::Combine(testing::Values(RelativeCase{"ListPlain", {"list", "folder"}},
                                     RelativeCase{"ListDotAndTrailingSeparator", {"list", "./folder/"}},
                                     RelativeCase{"ListThroughDotDot", {"list", "folder/sub/.."}},
                                     // Without a terminal the list is shown and nothing is changed.
                                     RelativeCase{"ChangeConfirmation", {"change", "--set", "H", "folder"}}),
                     testing::Values(CliWay::InProcess, CliWay::Program)),
    [](const testing::TestParamInfo<std::tuple<RelativeCase, CliWay>>& info) {
        // Test names may hold only letters, digits and underscores, hence the underscore between
        // the two parts.
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

struct OutputCase {
    const char* name;
    // A function instead of a fixed list, because the paths are known only once the test has made
    // its tree. Lambdas without captures convert to this pointer type.
    std::vector<std::string> (*arguments)(const TempTree& tree);

    friend void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }
};

class CliOutputFailureTest : public testing::TestWithParam<std::tuple<OutputCase, CliWay>> {};

// `nerika-cli show … > /dev/full`: the output that could not be written is
// a failure, with the message and its reason on standard error.
TEST_P(CliOutputFailureTest, AFullDiskForTheOutputIsAFailure)
{
    const auto& [c, way] = GetParam();
    TempTree tree;
    tree.addFile("folder/a.txt", "alpha");

    // The system's error text is checked in English.
    const ScopedLocale english(EnglishLocale);
    const CliResult result = runCli(way, c.arguments(tree), CliOutput::DiskFull);

    EXPECT_EQ(result.exitCode, cli::ExitFailure);
    // The whole of standard error is compared, so an extra line or a second report of the same
    // failure breaks the test.
    EXPECT_THAT(linesOf(result.err),
                ElementsAre("Writing the output failed", "standard output: cannot write: No space left on device"));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliOutputFailureTest,
    testing::Combine(
        testing::Values(OutputCase{"Show",
                                   [](const TempTree& t) {
                                       return std::vector<std::string>{"show", t.path("folder/a.txt")};
                                   }},
                        OutputCase{"List",
                                   [](const TempTree& t) {
                                       return std::vector<std::string>{"list", t.path("folder")};
                                   }}),
        testing::Values(CliWay::InProcess, CliWay::Program)),
    [](const testing::TestParamInfo<std::tuple<OutputCase, CliWay>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

struct CommandCase {
    const char* name;
    std::vector<std::string> arguments; // "@" stands for the tree's root
    int exitCode;
    std::vector<std::string> out;       // "@" stands for the tree's root
    // Despite the name this is the complete expected set of attributes, not just the hidden one:
    // the test compares all bits within AttributeBits::All.
    std::uint32_t hiddenAfter;          // a.txt's attributes afterwards (b.log keeps its own)
    // Has a default so that cases which expect nothing on standard error can leave it out.
    std::vector<std::string> err = {};  // the confirmation, where its question is asked
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class CliCommandsTest : public testing::TestWithParam<std::tuple<CommandCase, CliWay>> {};

// The same commands give the same output and do the same to the files,
// whether through the library or through the program.
TEST_P(CliCommandsTest, DoesWhatTheCommandSays)
{
    const auto& [c, way] = GetParam();
    TempTree tree;
    const std::string a = tree.addFile("a.txt", "alpha");
    const std::string b = tree.addFile("b.log", "bravo");
    // Both files start from known attributes, a.txt with A and b.log with S, so that every
    // expected result can be worked out from the command alone.
    FileSystemService().getfile(a).setAttributes(A);
    FileSystemService().getfile(b).setAttributes(S);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(withRoot(argument, tree.root()));

    const CliResult result = runCli(way, arguments);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    std::vector<std::string> expected;
    for (const std::string& line : c.out)
        expected.push_back(withRoot(line, tree.root()));
    // Compared line by line in order, so missing, extra and reordered lines all fail.
    EXPECT_EQ(linesOf(result.out), expected);
    std::vector<std::string> expectedErr;
    for (const std::string& line : c.err)
        expectedErr.push_back(withRoot(line, tree.root()));
    EXPECT_EQ(linesOf(result.err), expectedErr);
    EXPECT_EQ(FileSystemService().getfile(a).Attributes() & AttributeBits::All, c.hiddenAfter);
    // No case may touch b.log: the change commands select by extension, and list and show only
    // read.
    EXPECT_EQ(FileSystemService().getfile(b).Attributes() & AttributeBits::All, S);
}

const char* const Warning = "*要確認：リストのファイルすべてが変更対象です！";

// a.txt starts as A. Setting H and clearing A leaves H; setting R with --no-keep drops the A that
// was not mentioned and leaves R alone. With no matching file the command still exits with 0,
// prints its notice on standard output and leaves A in place. The confirmation list appears on
// standard error even with --yes.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliCommandsTest,
    testing::Combine(
        testing::Values(
            CommandCase{"List", {"list", "--ext", "txt", "@"}, 0, {"@/a.txt"}, A},
            CommandCase{"Show", {"show", "@/a.txt", "@/b.log"}, 0, {"---A  @/a.txt", "--S-  @/b.log"}, A},
            CommandCase{"ChangeSetAndClear",
                        {"change", "--ext", "txt", "--set", "H", "--clear", "A", "--yes", "@"},
                        0,
                        {"変更したファイル数：1", "変更不要のファイル数：0", "失敗したファイル数：0"},
                        H,
                        {"@/a.txt", "ファイル数：1", Warning}},
            CommandCase{"ChangeWithoutKeep",
                        {"change", "--ext", "txt", "--set", "R", "--no-keep", "--yes", "@"},
                        0,
                        {"変更したファイル数：1", "変更不要のファイル数：0", "失敗したファイル数：0"},
                        R,
                        {"@/a.txt", "ファイル数：1", Warning}},
            CommandCase{"ChangeWithNoTarget", {"change", "--ext", "none", "--set", "H", "--yes", "@"}, 0,
                        {"ファイルが選択されていません！"}, A}),
        testing::Values(CliWay::InProcess, CliWay::Program)),
    [](const testing::TestParamInfo<std::tuple<CommandCase, CliWay>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

} // namespace
} // namespace nerika::test
