#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "../platform/SambaRecordSamples.h"
#include "support/ProgramRun.h"
#include "platform/JsonValue.h"
#include "platform/AttributeBits.h"
#include "platform/FileAttributeHandle.h"
#include "platform/FileSystemService.h"
#include "support/CaseName.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

// The file's whole stored state, as the change and undo read it.
FileState stateOf(const std::string& path)
{
    return FileAttributeHandle(path).state();
}

using nerika::JsonValue;
using test::CliInput;
using test::CliResult;
using test::linesOf;
using test::TempTree;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr std::uint32_t R = AttributeBits::ReadOnly;
constexpr std::uint32_t H = AttributeBits::Hidden;
constexpr std::uint32_t S = AttributeBits::System;
constexpr std::uint32_t A = AttributeBits::Archive;

CliResult cli(const std::vector<std::string>& arguments, CliInput input = CliInput::Pipe)
{
    return test::runProgram(NERIKA_CLI_PATH, arguments, input);
}

void setRecord(const std::string& path, const std::string& value)
{
    ASSERT_EQ(::lsetxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0) << path;
}

std::optional<std::string> recordOf(const std::string& path)
{
    char buffer[512];
    const ssize_t length = ::lgetxattr(path.c_str(), "user.DOSATTRIB", buffer, sizeof buffer);
    if (length < 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(length));
}

// Names that a terminal would act on, names that are not UTF-8, a quote and
// a backslash: the journal, the JSON output and the undo must keep them all.
const std::vector<std::string> OddNames{"esc\x1b[2J\x1b[1Acover.txt", "new\nline.txt", "n\xff\xfe.txt",
                                        "q\"u\\o.txt", "日本語.txt", "c1\xc2\x9b" "31m.txt"};

// folder/ with files of every kind of state: no record, a text record, a
// Samba binary record, read-only, the odd names, and sub/ below.
class CliJournalTest : public testing::Test {
public:
    void SetUp() override
    {
        folder = tree.addFolder("folder");
        tree.addFile("folder/plain.txt", "p");
        setRecord(tree.addFile("folder/text.txt"), "0x22");
        setRecord(tree.addFile("folder/samba.bin"), test::Samba5HiddenSystem);
        const std::string readOnly = tree.addFile("folder/sub/readonly.txt");
        setRecord(readOnly, "0x21");
        ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
        tree.addFile("folder/sub/deeper/d.dat");
        for (const std::string& name : OddNames)
            tree.addFile("folder/" + name);
    }

    // Every file below the folder with its whole stored state.
    std::map<std::string, FileState> states() const
    {
        std::map<std::string, FileState> result;
        const CliResult listed = cli({"list", "--tree", "-0", folder});
        std::string path;
        for (const char c : listed.out) {
            if (c == '\0') {
                result[path] = stateOf(path);
                path.clear();
            } else {
                path.push_back(c);
            }
        }
        return result;
    }

    TempTree tree;
    std::string folder;
};

struct SwitchCase {
    const char* name;
    std::vector<std::string> options;
};

class CliDryRunTest : public CliJournalTest, public testing::WithParamInterface<SwitchCase> {};

// What a dry run says each file will become is what the run then leaves on
// disk, file by file; the dry run itself changes nothing.
TEST_P(CliDryRunTest, AgreesWithTheRunFileByFile)
{
    std::vector<std::string> arguments{"change", "--tree"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    arguments.push_back(folder);
    std::vector<std::string> dry = arguments;
    dry.insert(dry.begin() + 1, {"--dry-run", "--json"});
    const std::map<std::string, FileState> before = states();

    const CliResult preview = cli(dry);
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_EQ(states(), before);

    std::vector<std::string> yes = arguments;
    yes.insert(yes.begin() + 1, "--yes");
    const CliResult run = cli(yes);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto lettersOf = [](std::uint32_t bits) {
        std::string letters = "----";
        if (bits & R)
            letters[0] = 'R';
        if (bits & H)
            letters[1] = 'H';
        if (bits & S)
            letters[2] = 'S';
        if (bits & A)
            letters[3] = 'A';
        return letters;
    };
    const std::vector<std::string> out = linesOf(preview.out);
    ASSERT_FALSE(out.empty());
    std::map<std::string, std::string> previewed;
    std::size_t changing = 0;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        const std::optional<JsonValue> line = JsonValue::parse(out[i]);
        ASSERT_TRUE(line && line->member("path") && line->member("after") && line->member("attributes")) << out[i];
        const std::string& path = line->member("path")->text();
        ASSERT_TRUE(before.contains(path)) << out[i];
        EXPECT_EQ(line->member("attributes")->text(), lettersOf(before.at(path).attributes)) << out[i];
        previewed[path] = line->member("after")->text();
        changing += line->member("changes")->boolean() ? 1 : 0;
    }
    // Every target as the preview said; every other file as it was.
    for (const auto& [path, state] : states()) {
        if (previewed.contains(path)) {
            EXPECT_EQ(lettersOf(state.attributes), previewed.at(path)) << path;
        } else {
            EXPECT_EQ(state, before.at(path)) << path;
        }
    }
    const std::optional<JsonValue> counts = JsonValue::parse(out.back());
    ASSERT_TRUE(counts && counts->member("would_change")) << out.back();
    EXPECT_EQ(counts->member("would_change")->number(), static_cast<double>(changing));
    EXPECT_EQ(counts->member("already_as_asked")->number(), static_cast<double>(previewed.size() - changing));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CliDryRunTest,
    testing::Values(SwitchCase{"setReadOnly", {"--set", "R"}},
                    SwitchCase{"setHiddenClearArchive", {"--set", "H", "--clear", "A"}},
                    SwitchCase{"clearAll", {"--clear", "RHSA"}}, SwitchCase{"noKeep", {"--no-keep"}},
                    SwitchCase{"setSystemNoKeep", {"--set", "S", "--no-keep"}},
                    SwitchCase{"setAndClearTheSame", {"--set", "RA", "--clear", "RA"}},
                    SwitchCase{"filtered", {"--filter", "H", "--set", "R", "--clear", "H"}}),
    test::CaseName());

TEST_F(CliJournalTest, DryRunPrintsOldAndNewThenTheCounts)
{
    const CliResult result = cli({"change", "--dry-run", "--set", "R", "--clear", "H", "--ext", "txt", folder});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("---- -> R---  " + folder + "/plain.txt\n"));
    EXPECT_THAT(result.out, HasSubstr("-H-A -> R--A  " + folder + "/text.txt\n"));
    EXPECT_THAT(result.out, testing::EndsWith("変更されるファイル数：8\n変更不要のファイル数：0\n失敗するファイル数：0\n"));
}

TEST_F(CliJournalTest, DryRunOfAFileWhoseAttributesCannotBeReadFails)
{
    setRecord(tree.path("folder/plain.txt"), "not a record");
    const CliResult result = cli({"change", "--dry-run", "--set", "R", folder});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, testing::StartsWith(tree.path("folder/plain.txt") + ": "));
    EXPECT_THAT(result.out, HasSubstr("-HS- -> RHS-  " + folder + "/samba.bin\n"));
}

// A run killed after some files were reported (SIGKILL, through the test
// builds' hook). Its journal holds a line for every file that the run
// changed, written before the change; on worker threads the run may have
// changed files beyond the ones it reported, and lines may name files that
// it had not yet changed. Undoing takes back exactly the changed ones (the
// others are already as before), and a second undo finds nothing to do.
struct KillCase {
    const char* name;
    // Extra plain files in folder/many/: past 128 targets the run works on
    // worker threads.
    int extraFiles;
    int killAfter;
};

class CliKilledRunTest : public CliJournalTest, public testing::WithParamInterface<KillCase> {};

TEST_P(CliKilledRunTest, IsUndoneUpToWhereItGot)
{
    for (int i = 0; i < GetParam().extraFiles; ++i)
        tree.addFile("folder/many/f" + std::to_string(i) + ".txt", "x");
    const std::map<std::string, FileState> before = states();
    const std::string journal = tree.path("journal.jsonl");
    ::setenv("NERIKA_TEST_KILL_AFTER_CHANGES", std::to_string(GetParam().killAfter).c_str(), 1);
    const CliResult killed = cli({"change", "--yes", "--tree", "--set", "RS", "--journal", journal, folder});
    ::unsetenv("NERIKA_TEST_KILL_AFTER_CHANGES");
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;

    std::size_t changed = 0;
    for (const auto& [path, state] : states())
        changed += state == before.at(path) ? 0 : 1;
    // The lines written whole: a run killed while it wrote leaves its last line cut off.
    std::size_t journaled = 0;
    std::ifstream journalFile(journal);
    for (std::string line; std::getline(journalFile, line);)
        journaled += line.starts_with("{\"path\": ") && !journalFile.eof() ? 1 : 0;
    EXPECT_GE(changed, static_cast<std::size_t>(GetParam().killAfter));
    EXPECT_LT(changed, before.size());
    EXPECT_GE(journaled, changed);

    const CliResult undo = cli({"undo", journal});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_THAT(linesOf(undo.out), ElementsAre("元に戻したファイル数：" + std::to_string(changed),
                                             "すでに元どおりのファイル数：" + std::to_string(journaled - changed),
                                             "戻さなかったファイル数：0"));
    EXPECT_EQ(states(), before);

    const CliResult again = cli({"undo", journal});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("元に戻したファイル数：0\n"));
    EXPECT_EQ(states(), before);
}

INSTANTIATE_TEST_SUITE_P(Runs, CliKilledRunTest,
                         testing::Values(KillCase{"OneThread", 40, 20}, KillCase{"WorkerThreads", 6000, 300}),
                         [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

void undoRestoresRecordsExactly(CliJournalTest& t)
{
    const std::map<std::string, FileState> before = t.states();
    const std::string journal = t.tree.path("journal.jsonl");
    const CliResult run =
        test::runProgram(NERIKA_CLI_PATH, {"change", "--yes", "--tree", "--set", "R", "--clear", "HS", "--no-keep",
                                           "--journal", journal, t.folder});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_NE(recordOf(t.tree.path("folder/samba.bin")), test::Samba5HiddenSystem);

    const CliResult undo = test::runProgram(NERIKA_CLI_PATH, {"undo", journal});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(recordOf(t.tree.path("folder/samba.bin")), test::Samba5HiddenSystem);
    EXPECT_EQ(recordOf(t.tree.path("folder/plain.txt")), std::nullopt);
    EXPECT_EQ(recordOf(t.tree.path("folder/sub/readonly.txt")), "0x21");
    EXPECT_EQ(t.states(), before);
}

TEST_F(CliJournalTest, UndoPutsRecordBytesAndPermissionsBackExactly)
{
    undoRestoresRecordsExactly(*this);
}

TEST_F(CliJournalTest, UndoPutsRecordBytesAndPermissionsBackExactlyAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    undoRestoresRecordsExactly(*this);
}

// A file changed again after the run is left as it is now and named; the
// others are put back.
TEST_F(CliJournalTest, UndoRefusesAFileChangedSince)
{
    const std::map<std::string, FileState> before = states();
    const std::string journal = tree.path("journal.jsonl");
    ASSERT_EQ(cli({"change", "--yes", "--tree", "--set", "H", "--journal", journal, folder}).exitCode, 0);
    const std::string touched = tree.path("folder/" + OddNames[0]);
    FileSystemService().getfile(touched).setAttributes(H | S);

    const CliResult undo = cli({"undo", journal});

    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_THAT(undo.err, HasSubstr(touched + ": "));
    EXPECT_THAT(undo.out, HasSubstr("戻さなかったファイル数：1\n"));
    EXPECT_EQ(stateOf(touched).attributes, H | S);
    for (const auto& [path, state] : states()) {
        if (path != touched) {
            EXPECT_EQ(state, before.at(path)) << path;
        }
    }
}

// A file that a killed run left part-way (read-only written, system not yet)
// is the run's and is taken back; a bit that the run never touches, changed
// since, makes the file someone else's.
TEST_F(CliJournalTest, UndoTakesBackAFileLeftPartWayButNotOneChangedElsewhere)
{
    const std::map<std::string, FileState> before = states();
    const std::string journal = tree.path("journal.jsonl");
    ASSERT_EQ(cli({"change", "--yes", "--tree", "--set", "RS", "--journal", journal, folder}).exitCode, 0);
    const std::string partWay = tree.path("folder/text.txt");
    const std::string touched = tree.path("folder/samba.bin");
    FileSystemService().getfile(partWay).setAttributes(R | H | A);
    FileSystemService().getfile(touched).setAttributes(R | H | S | A);

    const CliResult undo = cli({"undo", journal});

    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_THAT(undo.err, HasSubstr(touched + ": "));
    EXPECT_THAT(undo.err, Not(HasSubstr(partWay)));
    EXPECT_THAT(undo.out, HasSubstr("戻さなかったファイル数：1\n"));
    EXPECT_EQ(stateOf(touched).attributes, R | H | S | A);
    for (const auto& [path, state] : states()) {
        if (path != touched) {
            EXPECT_EQ(state, before.at(path)) << path;
        }
    }
}

// A journal whose disk fills up in the middle of a run: the run stops with
// the reason, no file is changed whose line could not be written, and the
// journal (its last line cut off) takes back every file that was changed.
TEST_F(CliJournalTest, AJournalWhoseDiskFillsStopsTheRunAndStillUndoesIt)
{
    test::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    for (int i = 0; i < 3000; ++i)
        tree.addFile("folder/many/f" + std::to_string(i) + ".txt", "x");
    const std::map<std::string, FileState> before = states();
    const std::string journal = disk.path("journal.jsonl");

    const CliResult run = cli({"change", "--yes", "--tree", "--set", "H", "--journal", journal, folder});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("属性変更に失敗しました"));
    EXPECT_THAT(run.err, HasSubstr(journal + ": ジャーナルに書き込めません: No space left on device"));
    std::size_t changed = 0;
    for (const auto& [path, state] : states())
        changed += state == before.at(path) ? 0 : 1;
    EXPECT_GT(changed, 0u);
    EXPECT_LT(changed, before.size());

    // Whether the last line is cut off depends on where the disk filled: a
    // write the volume refused whole leaves only whole lines behind.
    std::ifstream journalFile(journal, std::ios::binary);
    const std::string journalText{std::istreambuf_iterator<char>(journalFile), std::istreambuf_iterator<char>()};
    const bool cutOff = !journalText.empty() && journalText.back() != '\n';

    const CliResult undo = cli({"undo", journal});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_THAT(undo.out, HasSubstr("元に戻したファイル数：" + std::to_string(changed) + "\n"));
    // A cut-off last line is named: its files were never changed.
    if (cutOff)
        EXPECT_THAT(undo.err, HasSubstr("途中で切れています"));
    else
        EXPECT_THAT(undo.err, Not(HasSubstr("途中で切れています")));
    EXPECT_EQ(states(), before);
}

// In copy mode the copies are journaled and undone; the originals are never touched.
TEST_F(CliJournalTest, CopyModeJournalsTheCopies)
{
    const std::map<std::string, FileState> originals = states();
    const std::string destination = tree.addFolder("dest");
    const std::string journal = tree.path("journal.jsonl");
    ASSERT_EQ(cli({"change", "--yes", "--tree", "--set", "R", "--copy-to", destination, "--journal", journal, folder}).exitCode,
              0);
    const std::string copy = destination + "/folder/samba.bin";
    ASSERT_TRUE(stateOf(copy).attributes & R);

    const CliResult undo = cli({"undo", journal});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    // Another file of the same state: all but its device and inode.
    FileState original = originals.at(folder + "/samba.bin");
    const FileState copied = stateOf(copy);
    original.device = copied.device;
    original.inode = copied.inode;
    EXPECT_EQ(copied, original);
    EXPECT_EQ(states(), originals);
    // Every file but sub/readonly.txt, which was read-only already.
    EXPECT_THAT(undo.out, HasSubstr("元に戻したファイル数：" + std::to_string(originals.size() - 1) + "\n"));
}

TEST_F(CliJournalTest, AJournalThatCannotBeOpenedChangesNothing)
{
    const std::map<std::string, FileState> before = states();
    const CliResult run = cli({"change", "--yes", "--set", "H", "--journal", tree.path("missing/j.jsonl"), folder});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr(tree.path("missing/j.jsonl") + ": "));
    EXPECT_EQ(states(), before);
}

// list --json and show --json write every name so that it reads back as the
// same bytes; -0 writes them raw.
TEST_F(CliJournalTest, JsonOutputRoundTripsNamesThatAreNotUtf8)
{
    const CliResult raw = cli({"list", "-0", folder});
    std::vector<std::string> names;
    std::string name;
    for (const char c : raw.out) {
        if (c == '\0')
            names.push_back(std::exchange(name, {}));
        else
            name.push_back(c);
    }
    for (const std::string& odd : OddNames)
        EXPECT_THAT(names, testing::Contains(folder + "/" + odd));

    const CliResult listed = cli({"list", "--json", folder});
    std::vector<std::string> shownArguments{"show", "--json"};
    std::vector<std::string> read;
    for (const std::string& line : linesOf(listed.out)) {
        EXPECT_THAT(line, Not(testing::ContainsRegex("[\x01-\x1f]"))) << line;
        const std::optional<JsonValue> value = JsonValue::parse(line);
        ASSERT_TRUE(value && value->member("path")) << line;
        read.push_back(value->member("path")->text());
    }
    EXPECT_EQ(read, names);

    shownArguments.insert(shownArguments.end(), names.begin(), names.end());
    const CliResult shown = cli(shownArguments);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    std::vector<std::string> shownPaths;
    for (const std::string& line : linesOf(shown.out)) {
        const std::optional<JsonValue> value = JsonValue::parse(line);
        ASSERT_TRUE(value && value->member("attributes")) << line;
        shownPaths.push_back(value->member("path")->text());
    }
    EXPECT_EQ(shownPaths, names);
}

// On a terminal no name can move the cursor or start a new line: control
// characters come out escaped. Into a pipe the bytes stay as they are.
TEST_F(CliJournalTest, NamesAreEscapedOnATerminalAndRawIntoAPipe)
{
    const CliResult terminal = cli({"list", "--ext", "txt", folder}, CliInput::TerminalOnly);
    EXPECT_EQ(terminal.exitCode, 0);
    EXPECT_THAT(terminal.err, HasSubstr("/esc\\033[2J\\033[1Acover.txt\r\n"));
    EXPECT_THAT(terminal.err, HasSubstr("/new\\nline.txt\r\n"));
    EXPECT_THAT(terminal.err, HasSubstr("/n\\377\\376.txt\r\n"));
    EXPECT_THAT(terminal.err, HasSubstr("/q\"u\\\\o.txt\r\n"));
    EXPECT_THAT(terminal.err, HasSubstr("/日本語.txt\r\n"));
    EXPECT_THAT(terminal.err, HasSubstr("/c1\\302\\23331m.txt\r\n"));
    EXPECT_THAT(terminal.err, Not(testing::ContainsRegex("[\x1b\xc2\xff]")));

    const CliResult pipe = cli({"list", "--ext", "txt", folder});
    for (const std::string& odd : OddNames)
        EXPECT_THAT(pipe.out, HasSubstr("/" + odd + "\n"));

    // A name in the reason of a failure is escaped the same way.
    const std::string gone = tree.path("gone\x1b[2J");
    const CliResult failed = cli({"list", gone}, CliInput::TerminalOnly);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_THAT(failed.err, HasSubstr("ファイルの選択に失敗しました"));
    EXPECT_THAT(failed.err, HasSubstr("/gone\\033[2J: "));
    EXPECT_THAT(failed.err, Not(HasSubstr("\x1b")));
}

// The confirmation shows what will be changed: on the terminal where it asks,
// with the names escaped, and with standard output redirected it is still
// there, in front of the question.
TEST_F(CliJournalTest, ConfirmationListIsShownEscapedWhereTheQuestionIsAsked)
{
    const std::map<std::string, FileState> before = states();
    const CliResult answered = test::runProgram(NERIKA_CLI_PATH, {"change", "--set", "H", folder}, CliInput::Terminal, "n\n");
    EXPECT_EQ(answered.exitCode, 1);
    EXPECT_EQ(answered.out, "");
    const std::size_t question = answered.err.find("[y/N]");
    ASSERT_NE(question, std::string::npos) << answered.err;
    const std::string shown = answered.err.substr(0, question);
    EXPECT_THAT(shown, HasSubstr("/esc\\033[2J\\033[1Acover.txt\r\n"));
    EXPECT_THAT(shown, HasSubstr("/new\\nline.txt\r\n"));
    EXPECT_THAT(shown, HasSubstr("ファイル数：9\r\n"));
    EXPECT_THAT(shown, Not(testing::ContainsRegex("[\x1b\xff]")));
    EXPECT_EQ(states(), before);
}

// Two runs into one journal: undone newest first, each file ends as it was
// before the first run.
TEST_F(CliJournalTest, TwoRunsInOneJournalAreUndoneNewestFirst)
{
    const std::map<std::string, FileState> before = states();
    const std::string journal = tree.path("journal.jsonl");
    ASSERT_EQ(cli({"change", "--yes", "--tree", "--set", "H", "--journal", journal, folder}).exitCode, 0);
    ASSERT_EQ(cli({"change", "--yes", "--tree", "--set", "R", "--clear", "HA", "--journal", journal, folder}).exitCode,
              0);

    const CliResult undo = cli({"undo", journal});

    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(states(), before);
}

// Read-only set and cleared over files with other writers than their owner:
// clearing gives every writer back (the creation mask alone would leave the
// group without), and undoing each run puts back the permissions and the note
// of the writers that setting read-only left, exactly.
void writersComeBackAndUndoPutsThemBack()
{
    const test::ScopedLocale japanese(test::JapaneseLocale);
    TempTree tree;
    const std::string folder = tree.addFolder("shared");
    const std::pair<const char*, mode_t> files[] = {
        {"group.txt", 0664}, {"everyone.txt", 0666}, {"owner.txt", 0644}, {"locked.txt", 0444}};
    for (const auto& [name, mode] : files)
        ASSERT_EQ(::chmod(tree.addFile("shared/" + std::string(name), name).c_str(), mode), 0);
    const mode_t mask = ::umask(022);
    const auto states = [&] {
        std::map<std::string, FileState> result;
        for (const auto& [name, mode] : files)
            result[name] = stateOf(tree.path("shared/" + std::string(name)));
        return result;
    };
    const auto modes = [&] {
        std::vector<mode_t> result;
        for (const auto& [name, mode] : files) {
            struct stat st {};
            ::stat(tree.path("shared/" + std::string(name)).c_str(), &st);
            result.push_back(st.st_mode & 07777);
        }
        return result;
    };
    const std::map<std::string, FileState> before = states();
    const std::string setting = tree.path("set.jsonl");
    const std::string clearing = tree.path("clear.jsonl");

    const CliResult set = cli({"change", "--yes", "--set", "R", "--journal", setting, folder});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_THAT(modes(), ElementsAre(0444, 0444, 0444, 0444));
    const std::map<std::string, FileState> readOnly = states();
    const CliResult clear = cli({"change", "--yes", "--clear", "R", "--journal", clearing, folder});
    ASSERT_EQ(clear.exitCode, 0) << clear.err;
    EXPECT_THAT(modes(), ElementsAre(0664, 0666, 0644, 0644));

    const CliResult undoClear = cli({"undo", clearing});
    EXPECT_EQ(undoClear.exitCode, 0) << undoClear.err;
    EXPECT_THAT(undoClear.out, HasSubstr("元に戻したファイル数：4\n"));
    EXPECT_EQ(states(), readOnly);
    const CliResult undoSet = cli({"undo", setting});
    EXPECT_EQ(undoSet.exitCode, 0) << undoSet.err;
    EXPECT_THAT(undoSet.out, HasSubstr("元に戻したファイル数：4\n"));
    EXPECT_EQ(states(), before);
    EXPECT_EQ(::getxattr(tree.path("shared/group.txt").c_str(), "user.nerika.writers", nullptr, 0), -1);
    ::umask(mask);
}

TEST(CliJournalWriters, ClearingGivesEveryWriterBackAndUndoPutsBothRunsBack)
{
    writersComeBackAndUndoPutsThemBack();
}

TEST(CliJournalWriters, ClearingGivesEveryWriterBackAndUndoPutsBothRunsBackAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    writersComeBackAndUndoPutsThemBack();
}

// A run killed after a file's record was written and before the note of its
// writers was: undo takes the file back as far as the run got.
TEST(CliJournalWriters, UndoTakesBackAFileKilledBetweenItsRecordAndItsNote)
{
    const test::ScopedLocale japanese(test::JapaneseLocale);
    TempTree tree;
    const std::string path = tree.addFile("shared/group.txt", "group");
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    const mode_t mask = ::umask(022);
    const FileState before = stateOf(path);
    const std::string journal = tree.path("set.jsonl");
    ASSERT_EQ(cli({"change", "--yes", "--set", "R", "--journal", journal, tree.path("shared")}).exitCode, 0);
    ASSERT_EQ(::removexattr(path.c_str(), "user.nerika.writers"), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);

    const CliResult undo = cli({"undo", journal});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_THAT(undo.out, HasSubstr("元に戻したファイル数：1\n"));
    EXPECT_EQ(stateOf(path), before);
    ::umask(mask);
}

// Enough files for the journal and the undo to work on several threads.
TEST(CliJournalManyFiles, UndoPutsEveryFileBack)
{
    TempTree tree;
    for (int i = 0; i < 1500; ++i) {
        const std::string path = tree.addFile("folder/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt");
        if (i % 3 == 0)
            setRecord(path, test::Samba5HiddenSystem);
    }
    const std::string folder = tree.path("folder");
    const std::string journal = tree.path("journal.jsonl");
    const auto snapshot = [&] {
        std::map<std::string, FileState> result;
        for (int i = 0; i < 1500; ++i) {
            const std::string path = tree.path("folder/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt");
            result[path] = stateOf(path);
        }
        return result;
    };
    const std::map<std::string, FileState> before = snapshot();
    ASSERT_EQ(cli({"change", "--yes", "--tree", "--set", "RA", "--clear", "H", "--journal", journal, folder}).exitCode,
              0);
    ASSERT_NE(snapshot(), before);

    const CliResult undo = cli({"undo", journal});

    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_THAT(undo.out, HasSubstr("元に戻したファイル数：1500\n"));
    EXPECT_EQ(snapshot(), before);
}

// As command-line tools print it: the program's name and its version, not
// the about box's "Ver 1.02β".
TEST(CliVersion, FirstLineIsTheProgramsNameAndVersion)
{
    const CliResult result = cli({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1), std::string("nerika-cli ") + NERIKA_VERSION + "\n");
}

// Runs kept in a state folder of the test's own, as XDG_STATE_HOME names it
// for the programs started meanwhile.
class CliKeptRunsTest : public CliJournalTest {
public:
    void SetUp() override
    {
        CliJournalTest::SetUp();
        if (const char* before = std::getenv("XDG_STATE_HOME"))
            m_before = before;
        state = tree.path("state");
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_before)
            ::setenv("XDG_STATE_HOME", m_before->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }

    std::string state;

private:
    std::optional<std::string> m_before;
};

// Each confirmed run is kept without --journal; undo --last takes back the
// newest run not yet undone, then the one before, and then says there is none.
TEST_F(CliKeptRunsTest, UndoLastTakesTheRunsBackNewestFirst)
{
    test::ScopedLocale english(test::EnglishLocale);
    const std::map<std::string, FileState> before = states();
    ASSERT_EQ(cli({"change", "--yes", "--tree", "--set", "H", folder}).exitCode, 0);
    const std::map<std::string, FileState> afterFirst = states();
    ASSERT_EQ(cli({"change", "--yes", "--set", "R", "--clear", "A", folder + "/plain.txt"}).exitCode, 0);
    // Not confirmed: nothing is kept of it.
    ASSERT_EQ(cli({"change", "--set", "S", folder}).exitCode, 1);

    struct stat status {};
    ASSERT_EQ(::stat((state + "/nerika").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    std::size_t journals = 0;
    for (const auto& entry : std::filesystem::directory_iterator(state + "/nerika")) {
        ++journals;
        ASSERT_EQ(::stat(entry.path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u) << entry.path();
    }
    EXPECT_EQ(journals, 2u);

    const CliResult listed = cli({"undo", "--list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::vector<std::string> runs = linesOf(listed.out);
    ASSERT_EQ(runs.size(), 2u) << listed.out;
    EXPECT_THAT(runs[0], testing::MatchesRegex(".*  \\+H  [0-9]+ files  " + folder));
    EXPECT_THAT(runs[1], HasSubstr("  +R -A  1 files  " + folder));
    EXPECT_THAT(listed.out, Not(HasSubstr("(undone)")));

    const CliResult second = cli({"undo", "--last"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_THAT(second.out, HasSubstr("Files put back: 1\n"));
    EXPECT_EQ(states(), afterFirst);
    EXPECT_THAT(linesOf(cli({"undo", "--list"}).out), ElementsAre(Not(HasSubstr("(undone)")), HasSubstr("(undone)")));

    const CliResult first = cli({"undo", "--last"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(states(), before);

    const CliResult none = cli({"undo", "--last"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "There is no run to undo.\n");
    {
        test::ScopedLocale japanese(test::JapaneseLocale);
        const CliResult noneInJapanese = cli({"undo", "--last"});
        EXPECT_EQ(noneInJapanese.exitCode, 1);
        EXPECT_EQ(noneInJapanese.err, "元に戻す実行はありません。\n");
        EXPECT_THAT(linesOf(cli({"undo", "--list"}).out),
                    ElementsAre(HasSubstr(" 件  " + folder + "  （元に戻し済み）"), HasSubstr("  +R -A  1 件  ")));
    }
}

TEST_F(CliKeptRunsTest, UndoTakesOneOfAJournalLastAndList)
{
    test::ScopedLocale english(test::EnglishLocale);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"undo"}, {"undo", "--last", "--list"}, {"undo", "--last", tree.path("j.jsonl")}}) {
        const CliResult result = cli(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_THAT(result.err, HasSubstr("undo: give one of FILE, --last and --list\n"));
    }
}


} // namespace
} // namespace nerika
