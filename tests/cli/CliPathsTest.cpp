// The paths as typed: links in FOLDER, FILE, DEST and the journal are
// followed once, at the start, to the real folder or file; below it every
// walk refuses links as before; relative paths work everywhere and the
// paths are shown in full, from the real folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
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

using testing::ElementsAreArray;

// Runs commands from inside a small tree that has links to the folder, inside it and to the
// destination, then checks the exit code, the printed lines and which files ended up hidden. Every
// case gets a fresh tree and runs through both CliWay::InProcess and CliWay::Program. Expected
// lines hold "@", replaced by the canonical root, so a link's name left in a printed path shows as
// a mismatch. The last test changes a file with a journal reached through a link, then undoes it
// from that journal in a second run.
struct PathCase {
    const char* name;
    // Run in the tree's root: real/ (a.txt, sub/b.txt, inner -> ../other),
    // other/o.txt, link -> real, dest/, destlink -> dest.
    std::vector<std::string> arguments;
    int exitCode;
    // Standard output; "@" stands for the tree's real root.
    std::vector<std::string> out;
    // Files (relative to the root) hidden afterwards; every other file is not.
    std::vector<std::string> hidden;

    friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }
};

class CliPathsTest : public testing::TestWithParam<std::tuple<PathCase, CliWay>> {};

TEST_P(CliPathsTest, LinksAboveTheFolderAreFollowedOnceAndThoseBelowItNever)
{
    const auto& [c, way] = GetParam();
    TempTree tree;
    const std::vector<std::string> files{"real/a.txt", "real/sub/b.txt", "other/o.txt"};
    for (const std::string& file : files)
        tree.addFile(file, "x");
    tree.addFolder("dest");
    // A relative link target is resolved from the folder that holds the link: "real" is found
    // beside link, while real/inner needs "../other" to climb out of real first.
    std::filesystem::create_directory_symlink("real", tree.path("link"));
    std::filesystem::create_directory_symlink("../other", tree.path("real/inner"));
    std::filesystem::create_directory_symlink("dest", tree.path("destlink"));
    // Resolved so that the expected paths stay right when the temporary folder itself lies behind
    // a link.
    const std::string root = std::filesystem::canonical(tree.root()).string();
    const ScopedCurrentFolder inTree(root);
    const ScopedLocale english(EnglishLocale);

    const CliResult result = runCli(way, c.arguments);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    std::vector<std::string> expected;
    for (const std::string& line : c.out)
        expected.push_back(withRoot(line, root));
    EXPECT_THAT(linesOf(result.out), ElementsAreArray(expected)) << result.err;
    std::vector<std::string> all = files;
    // The copies exist only in the copy cases; elsewhere the loop skips them.
    all.push_back("dest/real/a.txt");
    all.push_back("dest/real/sub/b.txt");
    for (const std::string& file : all) {
        if (!std::filesystem::exists(tree.path(file)))
            continue;
        const bool hidden = FileSystemService().getfile(tree.path(file)).Attributes() & AttributeBits::Hidden;
        // Checked in both directions: a file that should be hidden must be, and any other existing
        // one must not, such as other/o.txt behind the inner link or the originals of a copy.
        const bool expectedHidden = std::find(c.hidden.begin(), c.hidden.end(), file) != c.hidden.end();
        EXPECT_EQ(hidden, expectedHidden) << file;
    }
    // The loop above skips files that do not exist, so without this check a copy that was never
    // made would pass unnoticed.
    for (const std::string& file : c.hidden)
        EXPECT_TRUE(std::filesystem::exists(tree.path(file))) << file;
}

const std::vector<std::string> Summary1{"Files changed: 1", "Files already as asked: 0", "Files failed: 0"};
const std::vector<std::string> Summary2{"Files changed: 2", "Files already as asked: 0", "Files failed: 0"};

// Takes the lines by value, so the shared summary passed in stays as it is.
std::vector<std::string> plus(std::vector<std::string> lines, const std::string& more)
{
    lines.push_back(more);
    return lines;
}

// Without --tree only real/a.txt is changed, hence Summary1. Copy mode takes the whole tree, so
// the same folder gives two files and Summary2, and only the copies are hidden. Copying "link"
// must create dest/real, not dest/link, because the copy is named after the real folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, CliPathsTest,
    testing::Combine(
        testing::Values(
            PathCase{"ListThroughALinkAboveTheFolder", {"list", "link"}, 0, {"@/real/a.txt"}, {}},
            PathCase{"ListThroughALinkWithASeparator", {"list", "link/"}, 0, {"@/real/a.txt"}, {}},
            PathCase{"ListOfATreeRefusesTheLinkInsideIt",
                     {"list", "--tree", "link"},
                     0,
                     {"@/real/a.txt", "@/real/sub/b.txt"},
                     {}},
            PathCase{"ShowThroughALink", {"show", "link/a.txt"}, 0, {"----  @/real/a.txt"}, {}},
            PathCase{"ChangeOfARelativeFolder", {"change", "--yes", "--set", "H", "real"}, 0, Summary1,
                     {"real/a.txt"}},
            PathCase{"ChangeOfATreeLeavesWhatTheLinkInsidePointsTo",
                     {"change", "--yes", "--tree", "--set", "H", "./link/"},
                     0,
                     Summary2,
                     {"real/a.txt", "real/sub/b.txt"}},
            PathCase{"CopyToARelativeDestination",
                     {"change", "--yes", "--set", "H", "--copy-to", "dest", "real"},
                     0,
                     plus(Summary2, "Copied to: @/dest/real"),
                     {"dest/real/a.txt", "dest/real/sub/b.txt"}},
            PathCase{"CopyToADestinationThroughALink",
                     {"change", "--yes", "--set", "H", "--copy-to", "destlink", "link"},
                     0,
                     plus(Summary2, "Copied to: @/dest/real"),
                     {"dest/real/a.txt", "dest/real/sub/b.txt"}}),
        testing::Values(CliWay::InProcess, CliWay::Program)),
    [](const testing::TestParamInfo<std::tuple<PathCase, CliWay>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

// A journal named by a relative path, through a link, is written and undone.
TEST(CliJournalPath, ARelativeJournalThroughALinkIsWrittenAndUndone)
{
    TempTree tree;
    const std::string a = tree.addFile("real/a.txt", "x");
    tree.addFolder("journals");
    std::filesystem::create_directory_symlink("journals", tree.path("jlink"));
    const ScopedCurrentFolder inTree(std::filesystem::canonical(tree.root()).string());
    const ScopedLocale english(EnglishLocale);

    // Run as a separate process, so the undo below can know about this change only from what the
    // journal holds.
    const CliResult run = runProgram(NERIKA_CLI_PATH, {"change", "--yes", "--set", "H", "--journal", "jlink/j.jsonl", "real"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Looks under the real folder's name, which shows that the journal went through jlink into
    // journals.
    EXPECT_TRUE(std::filesystem::is_regular_file(tree.path("journals/j.jsonl")));
    EXPECT_TRUE(FileSystemService().getfile(a).Attributes() & AttributeBits::Hidden);

    const CliResult undo = runProgram(NERIKA_CLI_PATH, {"undo", "jlink/j.jsonl"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    // Hidden was confirmed after the first run, so its absence here is the work of undo and not of
    // a change that never happened.
    EXPECT_FALSE(FileSystemService().getfile(a).Attributes() & AttributeBits::Hidden);
}

} // namespace
} // namespace nerika::test
