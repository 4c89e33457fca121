// Files by name: PATH operands that are files are targets themselves (the
// filter applies to them too), folders are collected, and --files-from reads
// more paths, one a line or NUL-separated with -0, for list, show and change.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "CliRunner.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

// Runs the built command-line program on a small temporary tree and compares its exit code, its
// standard output and the system attribute left on each file with a table of cases. "@" is
// replaced by the tree's root in the arguments, the list file, the standard input and the expected
// output alike, so the table holds wherever the tree lies. A second test needs no table: it
// journals a change of files in two folders, undoes it from the journal and looks at the files
// themselves.
struct NamedCase {
    const char* name;
    // "@" stands for the tree's root: folder/ (a.txt hidden, b.log, sub/c.txt),
    // other/ (d.txt, "new\nline.txt"), and list.txt, which holds LIST.
    std::vector<std::string> arguments;
    // Written in every case, so an empty LIST still leaves an empty list.txt in the tree.
    std::string list;
    std::string input;
    int exitCode;
    std::string out;
    // The files (relative) that carry the system attribute afterwards.
    std::vector<std::string> system;

    // GoogleTest finds this by argument-dependent lookup when it prints a parameter, and so shows
    // the case's name instead of the struct's bytes.
    friend void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.name; }
};

class CliFilesByNameTest : public testing::TestWithParam<NamedCase> {};

TEST_P(CliFilesByNameTest, NamedFilesAreTargetsAndFoldersAreCollected)
{
    const NamedCase& c = GetParam();
    TempTree tree;
    // The last name holds a real newline, which a list of lines would split into two paths. The
    // cases therefore give it as an operand or in a NUL-separated list.
    const std::vector<std::string> files{"folder/a.txt", "folder/b.log", "folder/sub/c.txt", "other/d.txt",
                                         "other/new\nline.txt"};
    for (const std::string& file : files)
        tree.addFile(file, "x");
    // The H filter picks this file over other/d.txt, and show prints -H-- for it against ---- for
    // the other.
    FileSystemService().getfile(tree.path("folder/a.txt")).setAttributes(AttributeBits::Hidden);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program reads it.
    std::ofstream(tree.path("list.txt"), std::ios::binary) << withRoot(c.list, tree.root());
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(withRoot(argument, tree.root()));

    const ScopedLocale english(EnglishLocale);
    const CliResult result = runProgram(NERIKA_CLI_PATH, arguments, CliInput::Pipe, withRoot(c.input, tree.root()));

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, withRoot(c.out, tree.root())) << result.err;
    // Checks both directions: a listed file must carry the bit and an unlisted one must not. With
    // an empty list, the cases of a missing path thus require that folder/a.txt, named before it,
    // was left alone.
    for (const std::string& file : files) {
        const bool system = FileSystemService().getfile(tree.path(file)).Attributes() & AttributeBits::System;
        EXPECT_EQ(system, std::find(c.system.begin(), c.system.end(), file) != c.system.end()) << file;
    }
}

const std::string Summary2 = "Files changed: 2\nFiles already as asked: 0\nFiles failed: 0\n";

INSTANTIATE_TEST_SUITE_P(
    Paths, CliFilesByNameTest,
    testing::Values(
        NamedCase{"ListOfAFileAndAFolder", {"list", "@/other/d.txt", "@/folder"}, "", "", 0,
                  "@/other/d.txt\n@/folder/a.txt\n@/folder/b.log\n", {}},
        NamedCase{"TheExtensionFiltersNamedFiles", {"list", "--ext", "txt", "@/folder/b.log", "@/other/d.txt"}, "",
                  "", 0, "@/other/d.txt\n", {}},
        NamedCase{"TheAttributeFilterFiltersNamedFiles", {"list", "--filter", "H", "@/folder/a.txt", "@/other/d.txt"},
                  "", "", 0, "@/folder/a.txt\n", {}},
        NamedCase{"AListOfLinesFromAFile", {"list", "--files-from", "@/list.txt"}, "@/other/d.txt\n\n@/folder/a.txt\n",
                  "", 0, "@/other/d.txt\n@/folder/a.txt\n", {}},
        NamedCase{"ANulListFromStandardInputWithANewlineInAName", {"list", "-0", "--files-from", "-"}, "",
                  std::string("@/other/new\nline.txt") + '\0' + "@/folder/a.txt" + '\0', 0,
                  std::string("@/other/new\nline.txt") + '\0' + "@/folder/a.txt" + '\0', {}},
        NamedCase{"ShowOfAList", {"show", "--files-from", "-"}, "", "@/folder/a.txt\n@/other/d.txt\n", 0,
                  "-H--  @/folder/a.txt\n----  @/other/d.txt\n", {}},
        NamedCase{"ChangeOfNamedFiles", {"change", "--yes", "--set", "S", "@/other/new\nline.txt", "@/folder/a.txt"},
                  "", "", 0, Summary2, {"other/new\nline.txt", "folder/a.txt"}},
        NamedCase{"ChangeOfANulList",
                  {"change", "--yes", "--set", "S", "-0", "--files-from", "-"},
                  "",
                  std::string("@/other/new\nline.txt") + '\0' + "@/folder/sub/c.txt",
                  0,
                  Summary2,
                  {"other/new\nline.txt", "folder/sub/c.txt"}},
        NamedCase{"ChangeOfAFolderTreeAndAFileFiltered",
                  {"change", "--yes", "--set", "S", "--tree", "--ext", "txt", "@/folder", "@/other/d.txt"},
                  "",
                  "",
                  0,
                  "Files changed: 3\nFiles already as asked: 0\nFiles failed: 0\n",
                  {"folder/a.txt", "folder/sub/c.txt", "other/d.txt"}},
        NamedCase{"AMissingNamedFileChangesNothing",
                  {"change", "--yes", "--set", "S", "@/folder/a.txt", "@/nowhere.txt"}, "", "", 1, "", {}},
        NamedCase{"AMissingListChangesNothing",
                  {"change", "--yes", "--set", "S", "@/folder/a.txt", "--files-from", "@/nowhere.list"}, "", "", 1,
                  "", {}}),
    [](const testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.name); });

// A journal of files named in two folders is undone: every file lies in the
// run's folder, the deepest that holds them all.
TEST(CliFilesByNameJournal, NamedFilesOfTwoFoldersAreJournaledAndUndone)
{
    TempTree tree;
    const std::string a = tree.addFile("one/a.txt", "x");
    const std::string b = tree.addFile("two/deep/b.txt", "x");
    const std::string journal = tree.path("j.jsonl");
    const ScopedLocale english(EnglishLocale);

    // The only folder that holds both one/ and two/deep/ is the tree's root, so that is the run's
    // folder here.
    const CliResult run = runProgram(NERIKA_CLI_PATH, {"change", "--yes", "--set", "H", "--journal", journal, a, b});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CliResult undo = runProgram(NERIKA_CLI_PATH, {"undo", journal});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_THAT(undo.out, testing::HasSubstr("Files put back: 2\n"));
    // Reads the attribute from disk, so the undo's own count is not taken at its word.
    for (const std::string& file : {a, b})
        EXPECT_FALSE(FileSystemService().getfile(file).Attributes() & AttributeBits::Hidden) << file;
}

} // namespace
} // namespace nerika::test
