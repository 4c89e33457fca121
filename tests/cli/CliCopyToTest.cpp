// nerika-cli change --copy-to: the window's copy mode on the command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "support/TreeSnapshot.h"
#include "support/ProgramRun.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/ExactTree.h"
#include "support/TempTree.h"

#ifdef __linux__
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

namespace fs = std::filesystem;

namespace nerika {
namespace {

using test::CliInput;
using test::CliResult;
using test::TempTree;
using testing::HasSubstr;
using testing::Not;

// Parts of the program's Japanese messages, looked for in standard error. The tests here set no
// locale themselves, so they depend on the program answering in Japanese.
constexpr const char* CancelledText = "処理を中止しました";
constexpr const char* CopyKeptText = "コピーしたファイルを削除しませんでした。手動で削除してください。";
constexpr const char* DestinationRefusedText = "コピー先を使えません";
constexpr const char* CopyFailedText = "コピーに失敗しました";
constexpr const char* MissingDestinationText = "ファイルコピーウィンドウの保存先が未設定です！";

// folder/ with a.txt, b.dat and sub/c.txt; dest/ is the destination.
struct CopyTree {
    // With --ext txt two of the three files are targets, a.txt and sub/c.txt, and b.dat is copied
    // but not changed. Without --ext all three are targets. The counts expected below follow from
    // this.
    CopyTree()
    {
        tree.addFile("folder/a.txt", "alpha");
        tree.addFile("folder/b.dat", "bravo");
        tree.addFile("folder/sub/c.txt", "charlie");
        tree.addFolder("dest");
    }

    TempTree tree;
};

struct CopyToCase {
    const char* name;
    // Runs before the originals are recorded and before the program starts; null when the plain
    // tree is enough.
    std::function<void(const CopyTree&)> prepare;
    // FOLDER and DEST relative to the tree; DEST "<empty>" passes an empty text.
    std::string folder;
    std::string destination;
    std::vector<std::string> extra;
    CliInput input;
    // What is typed at the confirmation; the cases that use a pipe leave it empty.
    std::string typed;
    int exitCode;
    std::vector<std::string> errContains;
    // What dest/ holds afterwards: nothing, an unchanged copy, a changed copy.
    // AsItWas: an existing destination holds what it held, nothing copied into it.
    enum class Copy { None, Unchanged, Changed, AsItWas } copy;

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
    // instead of the raw bytes of the struct.
    friend void PrintTo(const CopyToCase& c, std::ostream* out) { *out << c.name; }
};

class CliCopyToTest : public testing::TestWithParam<CopyToCase> {};

// Runs the command once for each case, then checks the exit code, the messages, the source tree
// and what dest/folder holds. The source must be the same after every case, whether the run
// succeeded, was declined or was refused.
TEST_P(CliCopyToTest, CopiesThenChangesOnlyTheCopies)
{
    const CopyToCase& c = GetParam();
    CopyTree t;
    if (c.prepare)
        c.prepare(t);
    const test::TreeSnapshot originals = test::snapshotTree(t.tree.path("folder"));
    std::vector<std::string> arguments = {"change", "--ext", "txt", "--set", "H"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    // The marker becomes a truly empty argument, so the option is present but has no value. The
    // source folder comes last, after all options.
    arguments.insert(arguments.end(), {"--copy-to", c.destination == "<empty>" ? "" : t.tree.path(c.destination),
                                       t.tree.path(c.folder)});

    const CliResult result = test::runProgram(NERIKA_CLI_PATH, arguments, c.input, c.typed);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    for (const std::string& text : c.errContains)
        EXPECT_THAT(result.err, HasSubstr(text));
    // This also covers IntoItsOwnTree, whose destination is inside folder/: anything copied there
    // would show up as a difference, while the check of dest/folder below would not see it.
    EXPECT_EQ(test::snapshotTree(t.tree.path("folder")), originals);
    // The copy takes the source's own name, also when the source is given as "folder/.": that case
    // expects dest/folder as well.
    const std::string copy = t.tree.path("dest/folder");
    switch (c.copy) {
    case CopyToCase::Copy::None:
        EXPECT_FALSE(fs::exists(copy));
        break;
    case CopyToCase::Copy::Unchanged:
        ASSERT_TRUE(fs::exists(copy + "/a.txt"));
        EXPECT_FALSE(test::attributesOf(copy + "/a.txt") & AttributeBits::Hidden);
        break;
    case CopyToCase::Copy::AsItWas:
        EXPECT_TRUE(fs::exists(copy + "/mine.txt"));
        EXPECT_FALSE(fs::exists(copy + "/a.txt"));
        break;
    case CopyToCase::Copy::Changed:
        // A terminal ends its lines with "\r\n".
        EXPECT_THAT(std::regex_replace(result.err, std::regex("\r"), ""), HasSubstr(copy + "/a.txt\n" + copy + "/sub/c.txt\nファイル数：2\n"));
        // The list for the confirmation, with its count of 2, goes to standard error; the place of
        // the copy is part of the report on standard output.
        EXPECT_THAT(result.out, HasSubstr("コピー先：" + copy + "\n"));
        EXPECT_TRUE(test::attributesOf(copy + "/a.txt") & AttributeBits::Hidden);
        EXPECT_TRUE(test::attributesOf(copy + "/sub/c.txt") & AttributeBits::Hidden);
        // b.dat is in the copy but does not match --ext txt, so it must not become hidden.
        EXPECT_FALSE(test::attributesOf(copy + "/b.dat") & AttributeBits::Hidden);
        break;
    }
}

// mine.txt has no namesake in folder/, so an a.txt beside it afterwards could only have come from
// the copy.
void makeExisting(const CopyTree& t)
{
    t.tree.addFile("dest/folder/mine.txt", "the user's own");
}

using Copy = CopyToCase::Copy;
// Without --yes, input from a pipe counts as a refusal and ends like the answer "n": exit code 1
// and the cancelled message. A new copy must then be gone again, although the confirmation lists
// paths inside it. An empty destination has a message of its own, apart from the one for a
// destination that cannot be used.
INSTANTIATE_TEST_SUITE_P(
    Runs, CliCopyToTest,
    testing::Values(
        CopyToCase{"NewWithYes", nullptr, "folder", "dest", {"--yes"}, CliInput::Pipe, "", 0, {}, Copy::Changed},
        CopyToCase{"FolderGivenWithDot", nullptr, "folder/.", "dest", {"--yes"}, CliInput::Pipe, "", 0, {},
                   Copy::Changed},
        CopyToCase{"NewAnsweredYes", nullptr, "folder", "dest", {}, CliInput::Terminal, "y\n", 0, {}, Copy::Changed},
        CopyToCase{"NewAnsweredNo", nullptr, "folder", "dest", {}, CliInput::Terminal, "n\n", 1, {CancelledText},
                   Copy::None},
        CopyToCase{"NewWithoutTerminal", nullptr, "folder", "dest", {}, CliInput::Pipe, "", 1, {CancelledText},
                   Copy::None},
        // Refused before the copy: the existing copy is not touched at all.
        CopyToCase{"ExistingWithoutTerminal", makeExisting, "folder", "dest", {}, CliInput::Pipe, "", 1,
                   {CancelledText}, Copy::AsItWas},
        CopyToCase{"IntoItsOwnTree", nullptr, "folder", "folder/sub", {"--yes"}, CliInput::Pipe, "", 1,
                   {DestinationRefusedText}, Copy::None},
        CopyToCase{"EmptyDestination", nullptr, "folder", "<empty>", {"--yes"}, CliInput::Pipe, "", 1,
                   {MissingDestinationText}, Copy::None}),
    [](const testing::TestParamInfo<CopyToCase>& param) { return std::string(param.param.name); });

TEST(CliCopyToHelpTest, ChangeHelpNamesTheOption)
{
    const CliResult result = test::runProgram(NERIKA_CLI_PATH, {"change", "--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_THAT(result.out, HasSubstr("--copy-to"));
}

// The whole tree is compared, not just folder/, so a copy started anywhere in it, such as
// folder/folder, would be noticed.
TEST(CliCopyToRefusalTest, DestinationIsTheFolderItselfMakesNothing)
{
    CopyTree t;
    const test::TreeSnapshot before = test::snapshotTree(t.tree.root());

    const CliResult result = test::runProgram(
        NERIKA_CLI_PATH, {"change", "--set", "H", "--yes", "--copy-to", t.tree.path("folder"), t.tree.path("folder")});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr(DestinationRefusedText));
    // The count lines of the summary contain this word, so its absence shows that the run stopped
    // before reporting any change.
    EXPECT_THAT(result.out, Not(HasSubstr("ファイル数")));
    EXPECT_EQ(test::snapshotTree(t.tree.root()), before);
}

// A record that cannot be read goes into the copy with its file: the change of
// that copy fails, is reported with its path, and the others go on.
TEST(CliCopyToFailureTest, ReportsEachCopyThatFailedAndGoesOn)
{
#ifdef __linux__
    CopyTree t;
    const std::string record = "not a record";
    const std::string original = t.tree.path("folder/a.txt");
    // Written directly as an extended attribute, since the record must be one that the program
    // cannot parse.
    ASSERT_EQ(::lsetxattr(original.c_str(), "user.DOSATTRIB", record.data(), record.size(), 0), 0);
    const std::string copy = t.tree.path("dest/folder");

    const CliResult result =
        test::runProgram(NERIKA_CLI_PATH, {"change", "--ext", "txt", "--set", "H", "--yes", "--copy-to",
                                           t.tree.path("dest"), t.tree.path("folder")});

    EXPECT_EQ(result.exitCode, 1);
    // sub/c.txt is the one changed and a.txt the one failed; b.dat is no target under --ext txt
    // and appears in none of the counts. One failure is enough for exit code 1.
    EXPECT_THAT(result.out, HasSubstr("変更したファイル数：1\n変更不要のファイル数：0\n失敗したファイル数：1\n"));
    EXPECT_THAT(result.out, HasSubstr("コピー先：" + copy + "\n"));
    // After the confirmation list, the failed copy with its reason.
    EXPECT_THAT(result.err, HasSubstr("\n" + copy + "/a.txt: "));
    // If the reason were empty, standard error would end right after the colon and space.
    EXPECT_THAT(result.err, Not(testing::EndsWith(copy + "/a.txt: \n")));
    EXPECT_TRUE(test::attributesOf(copy + "/sub/c.txt") & AttributeBits::Hidden);
    EXPECT_FALSE(test::attributesOf(t.tree.path("folder/sub/c.txt")) & AttributeBits::Hidden);
    char kept[64] = {};
    // lgetxattr returns the length of the value, so this expects the original's record to be still
    // there with its 12 bytes.
    EXPECT_EQ(::lgetxattr(original.c_str(), "user.DOSATTRIB", kept, sizeof kept),
              static_cast<ssize_t>(record.size()));
#else
    GTEST_SKIP() << "needs user.DOSATTRIB";
#endif
}

// What the copy cannot copy (a FIFO, a socket) is named in the report; the
// rest is copied and changed as usual.
TEST(CliCopyToLeftOutTest, NamesTheEntriesThatTheCopyLeavesOut)
{
    CopyTree t;
    const std::string fifo = t.tree.path("folder/sub/pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = t.tree.path("folder/sock");
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves room for the closing zero byte. string::copy does not write
    // one; it comes from the zero-initialised address.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const CliResult result = test::runProgram(
        NERIKA_CLI_PATH, {"change", "--set", "H", "--yes", "--copy-to", t.tree.path("dest"), t.tree.path("folder")});
    ::close(socketFd);

    // Entries left out are reported but are not failures, so the run still ends with 0. Without
    // --ext all three regular files are changed, and the FIFO and the socket make up the 2 left
    // out.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("変更したファイル数：3\n"));
    EXPECT_THAT(result.out, HasSubstr("コピーしなかったファイル数：2\n"));
    EXPECT_THAT(result.err, HasSubstr("\n" + fifo + ": "));
    EXPECT_THAT(result.err, HasSubstr("\n" + socketPath + ": "));
    EXPECT_TRUE(test::attributesOf(t.tree.path("dest/folder/sub/c.txt")) & AttributeBits::Hidden);
}

// An existing dest/folder with the user's own files: a.txt and sub/c.txt
// have namesakes in folder/, mine.txt has none.
struct KeptCase {
    const char* name;
    std::vector<std::string> extra;
    CliInput input;
    std::string typed;
    // Adds a clash between source and destination that stops the copy part of the way through.
    bool breakCopy;
    int exitCode;
    std::vector<std::string> errContains;
    // True when the copy's files are to stay in place of the user's; otherwise every earlier entry
    // must be back.
    bool replaced;

    friend void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }
};

class CliCopyToExistingTest : public testing::TestWithParam<KeptCase> {};

// Runs the copy over a destination that already has files, and compares the whole tree before and
// after. Either the copy goes through and replaces only the namesakes, or the run ends early and
// everything that was there is put back.
TEST_P(CliCopyToExistingTest, LosesNothingThatWasThere)
{
    const KeptCase& c = GetParam();
    CopyTree t;
    t.tree.addFile("dest/folder/a.txt", "the user's a");
    t.tree.addFile("dest/folder/sub/c.txt", "the user's c");
    t.tree.addFile("dest/folder/mine.txt", "the user's own");
    const std::string mineA = t.tree.path("dest/folder/a.txt");
    // The attribute, the mode and the old times are details that putting back the content alone
    // would lose.
    ASSERT_EQ(::lsetxattr(mineA.c_str(), "user.origin", "mine", 4, 0), 0);
    ::chmod(mineA.c_str(), 0600);
    // Access and modification time, each with 7 nanoseconds, so that times restored in whole
    // seconds would differ. They are set after the file is written, because writing would renew
    // them.
    const timespec old[2] = {{1'300'000'000, 7}, {1'300'000'000, 7}};
    ::utimensat(AT_FDCWD, mineA.c_str(), old, 0);
    if (c.breakCopy) {
        // A folder of the source where the destination has a file: the copy stops there.
        t.tree.addFile("folder/zz/z.txt", "zulu");
        t.tree.addFile("dest/folder/zz", "the user's zz");
    }
    // Taken after all preparation, including the clash, so any later difference comes from the
    // run.
    const test::ExactTree before = test::snapshotExactly(t.tree.root());
    std::vector<std::string> arguments = {"change", "--ext", "txt", "--set", "H"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    arguments.insert(arguments.end(), {"--copy-to", t.tree.path("dest"), t.tree.path("folder")});

    const CliResult result = test::runProgram(NERIKA_CLI_PATH, arguments, c.input, c.typed);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    for (const std::string& text : c.errContains)
        EXPECT_THAT(result.err, HasSubstr(text));
    test::ExactTree after = test::snapshotExactly(t.tree.root());
    // No such name exists before the run, so one found here was left behind by it. This holds for
    // success as well as for a refusal or a failure.
    for (const auto& [path, description] : after)
        EXPECT_EQ(path.find(".nerika-kept-"), std::string::npos) << path;
    // These must stay the same in every case: the source, and the user's file that has no namesake
    // in it.
    for (const char* path : {"folder", "folder/a.txt", "folder/sub/c.txt", "dest/folder/mine.txt"})
        EXPECT_EQ(after.at(path), before.at(path)) << path;
    // The comparison with the earlier state below cannot hold here, since a.txt and sub/c.txt were
    // meant to be replaced.
    if (c.replaced) {
        EXPECT_TRUE(test::attributesOf(mineA) & AttributeBits::Hidden);
        EXPECT_THAT(after.at("dest/folder/a.txt"), HasSubstr("content 616c706861")); // "alpha"
        return;
    }
    // Every entry that was there is back as it was; only the copy's new files stay.
    for (const auto& [path, description] : before) {
        // The index operator gives an empty description for a missing entry, so a lost file is
        // reported as a mismatch with its path and the loop goes on. Erasing each entry leaves
        // only the new ones in the map.
        EXPECT_EQ(after[path], description) << path;
        after.erase(path);
    }
    // What remains did not exist before, such as the copy of b.dat, and may only be inside
    // dest/folder. rfind from position 0 tests for the prefix.
    for (const auto& [path, description] : after)
        EXPECT_EQ(path.rfind("dest/folder/", 0), 0u) << path;
}

// AnsweredNo declines after the copy is complete, FailingHalfWay stops within it; both must bring
// back the user's files. Only the first also expects the notice that copied files were not
// removed.
INSTANTIATE_TEST_SUITE_P(
    Runs, CliCopyToExistingTest,
    testing::Values(KeptCase{"AnsweredNo", {}, CliInput::Terminal, "n\n", false, 1, {CancelledText, CopyKeptText}, false},
                    KeptCase{"AnsweredYes", {}, CliInput::Terminal, "y\n", false, 0, {}, true},
                    KeptCase{"FailingHalfWay", {"--yes"}, CliInput::Pipe, "", true, 1, {CopyFailedText}, false}),
    [](const testing::TestParamInfo<KeptCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace nerika
