// One language a run: the environment chooses it, and every line of the run,
// CLI11's complaints and the system's error texts included, speaks it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include "support/ProgramRun.h"
#include "CliRunner.h"
#include "cli/CliLanguage.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

using cli::CliLanguage;
using testing::ElementsAreArray;

// Sets (or with nullptr unsets) one variable while it lives.
class ScopedVariable {
public:
    // Keeps the pointer `name` itself, not a copy, so the string must outlive the object; the
    // callers here pass literals.
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied into a string before setenv or unsetenv runs, because the
        // pointer from getenv need not stay valid once the environment changes.
        if (const char* before = std::getenv(name))
            m_before = before;
        // An empty string is a value like any other and sets the variable to ""; only nullptr
        // removes it.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        // The optional tells a variable that was unset from one that was empty, so each goes back
        // to exactly the state it had.
        if (m_before)
            ::setenv(m_name, m_before->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly over a value set in between.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_before;
};

// Listed in order of precedence. nullptr leaves a variable unset, while "" sets it to nothing; the
// table tests both.
struct Environment {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
};

struct LanguageCase {
    const char* name;
    Environment environment;
    CliLanguage language;

    friend void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }
};

class CliLanguageChoiceTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(CliLanguageChoiceTest, TheFirstOfLcAllLcMessagesAndLangThatIsSetDecides)
{
    const LanguageCase& c = GetParam();
    // All three variables are set or removed for every case, so nothing from the environment of
    // whoever runs the tests can decide the outcome.
    const ScopedVariable all("LC_ALL", c.environment.lcAll);
    const ScopedVariable messages("LC_MESSAGES", c.environment.lcMessages);
    const ScopedVariable lang("LANG", c.environment.lang);
    EXPECT_EQ(cli::languageOfEnvironment(), c.language);
}

// Each row pins one rule. In AllBeforeMessages, "C" in LC_ALL wins over two Japanese values and
// gives English; in EmptyAllIsNotSet, the empty LC_ALL is passed over and LANG gives Japanese. A
// language other than Japanese, such as de_DE, falls back to English, and the encoding suffix may
// differ or be absent.
INSTANTIATE_TEST_SUITE_P(
    Environments, CliLanguageChoiceTest,
    testing::Values(LanguageCase{"NothingSet", {nullptr, nullptr, nullptr}, CliLanguage::English},
                    LanguageCase{"LangJapanese", {nullptr, nullptr, "ja_JP.UTF-8"}, CliLanguage::Japanese},
                    LanguageCase{"LangGerman", {nullptr, nullptr, "de_DE.UTF-8"}, CliLanguage::English},
                    LanguageCase{"MessagesBeforeLang", {nullptr, "en_US.UTF-8", "ja_JP.UTF-8"}, CliLanguage::English},
                    LanguageCase{"JapaneseMessages", {nullptr, "ja_JP", "C"}, CliLanguage::Japanese},
                    LanguageCase{"AllBeforeMessages", {"C", "ja_JP.UTF-8", "ja_JP.UTF-8"}, CliLanguage::English},
                    LanguageCase{"AllJapaneseEuc", {"ja_JP.eucJP", nullptr, "C"}, CliLanguage::Japanese},
                    LanguageCase{"EmptyAllIsNotSet", {"", nullptr, "ja_JP.UTF-8"}, CliLanguage::Japanese}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// What a run says in each language; "@" stands for the tree's root.
struct SpokenCase {
    const char* name;
    std::vector<std::string> arguments;
    // The same in both languages: the locale changes the words of a run, not its outcome.
    int exitCode;
    // The first lines of the chosen stream, in order; output after them is not compared. The
    // Japanese list works the same way.
    std::vector<std::string> english;
    std::vector<std::string> japanese;
    // Which stream the lines are read from.
    bool fromStandardError = false;
    // Whether "@/r" is a ramfs holding b.txt: a volume without user extended
    // attributes, whose store keeps read-only alone.
    bool onRamfs = false;

    friend void PrintTo(const SpokenCase& c, std::ostream* out) { *out << c.name; }
};

// The cast matters where char is signed: the first UTF-8 byte of "：" is 0xEF, which would read as
// -17 there and never reach 0x80.
bool isAscii(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// A ramfs mounted over `folder` while it lives.
class ScopedRamfs {
public:
    // A failed mount does not throw; the caller has to ask mounted() before using the folder.
    explicit ScopedRamfs(const std::string& folder) : m_folder(folder)
    {
        m_mounted = ::mount("none", folder.c_str(), "ramfs", 0, "mode=0755") == 0;
        // Saved at once, before another call can overwrite errno. It means something only when
        // mounted() is false, as a successful mount does not reset errno.
        m_error = errno;
    }
    ~ScopedRamfs()
    {
        // MNT_DETACH takes the mount out of the tree immediately even if something still has a
        // file open on it, where a plain unmount would fail as busy.
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    // With two owners, the folder would be unmounted twice.
    ScopedRamfs(const ScopedRamfs&) = delete;
    ScopedRamfs& operator=(const ScopedRamfs&) = delete;

    bool mounted() const noexcept { return m_mounted; }
    int error() const noexcept { return m_error; }

private:
    std::string m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

class CliSpokenTest : public testing::TestWithParam<SpokenCase> {};

TEST_P(CliSpokenTest, EveryLineOfARunIsInItsLanguage)
{
    const SpokenCase& c = GetParam();
    // Asked before any setup, so an ordinary user sees a skipped test instead of a failed mount.
    if (c.onRamfs && ::geteuid() != 0)
        GTEST_SKIP() << "mounting a ramfs needs root";
    for (const bool japanese : {false, true}) {
        SCOPED_TRACE(japanese ? "Japanese" : "English");
        // Each language gets a fresh tree because a run may change it: after the English
        // ChangeSummary a.txt is hidden, and a Japanese run on the same tree would report 0
        // changed files instead of 1.
        TempTree tree;
        const std::string a = tree.addFile("a.txt", "alpha");
        // Sets a known starting state. DryRunCounts relies on it: asking for A again gives "---A
        // -> ---A" and counts the file as already as asked.
        FileSystemService().getfile(a).setAttributes(AttributeBits::Archive);
        tree.addFolder("d");
        // Declared after `tree`, so it is destroyed first and the mount is gone before the tree's
        // own cleanup.
        std::optional<ScopedRamfs> ramfs;
        if (c.onRamfs) {
            // Built in place, since ScopedRamfs can be neither copied nor moved.
            ramfs.emplace(tree.addFolder("r"));
            // Even root can be refused a mount, for instance in a container, so this skips with
            // the system's reason.
            if (!ramfs->mounted())
                GTEST_SKIP() << "no ramfs here: " << std::strerror(ramfs->error());
            // Written after mounting, as a file made earlier would be covered by the ramfs. The
            // temporary stream closes at the end of the statement, so the content is there before
            // the program starts.
            std::ofstream(tree.path("r/b.txt")) << "beta";
        }
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(withRoot(argument, tree.root()));

        // Must be made before the program starts and last until it ends, since the run takes its
        // language from the environment.
        const ScopedLocale locale(japanese ? JapaneseLocale : EnglishLocale);
        const CliResult result = runProgram(NERIKA_CLI_PATH, arguments);

        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        std::vector<std::string> expected;
        for (const std::string& line : japanese ? c.japanese : c.english)
            expected.push_back(withRoot(line, tree.root()));
        const std::vector<std::string> lines = linesOf(c.fromStandardError ? result.err : result.out);
        // Compares only as many lines as are expected, so the help text may go on after its first
        // two. Taking the smaller size keeps the range inside `lines`: if one line came where two
        // are expected, the matcher gets one and fails, without reading past the end.
        EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + std::min(lines.size(), expected.size())),
                    ElementsAreArray(expected));
        // Nothing of the other language: an English run is plain ASCII here.
        if (!japanese) {
            // Covers both streams in full, including lines the comparison above left out. It also
            // needs the tree's root path to be ASCII, because runs print it. The Japanese round
            // has no counterpart, as option names and paths stay ASCII there.
            EXPECT_TRUE(isAscii(result.out)) << result.out;
            EXPECT_TRUE(isAscii(result.err)) << result.err;
        }
    }
}

// ChangeSummary and Confirmation run the same command and differ in the stream read: counts go to
// standard output, the list and its warning to standard error. NotConfirmedWithoutTerminal leaves
// out --yes and depends on runProgram giving the program a standard input that is no terminal.
// Mistakes in the command line exit with 2, work that is refused or fails with 1. The two ramfs
// rows name only "@/r", so b.txt is their single target; the real run prints its list before the
// reason, the dry run the reason straight away.
INSTANTIATE_TEST_SUITE_P(
    Runs, CliSpokenTest,
    testing::Values(
        SpokenCase{"ChangeSummary",
                   {"change", "--set", "H", "--yes", "@"},
                   0,
                   {"Files changed: 1", "Files already as asked: 0", "Files failed: 0"},
                   {"変更したファイル数：1", "変更不要のファイル数：0", "失敗したファイル数：0"}},
        SpokenCase{"Confirmation",
                   {"change", "--set", "H", "--yes", "@"},
                   0,
                   {"@/a.txt", "Files: 1", "*Check: every file in the list will be changed!"},
                   {"@/a.txt", "ファイル数：1", "*要確認：リストのファイルすべてが変更対象です！"},
                   true},
        SpokenCase{"NotConfirmedWithoutTerminal",
                   {"change", "--set", "H", "@"},
                   1,
                   {"@/a.txt", "Files: 1", "*Check: every file in the list will be changed!",
                    "Standard input is not a terminal, so nothing can be asked. Nothing was changed. Give --yes to "
                    "change without asking.",
                    "Cancelled"},
                   {"@/a.txt", "ファイル数：1", "*要確認：リストのファイルすべてが変更対象です！",
                    "標準入力が端末ではないため確認できません。何も変更しませんでした。確認せずに変更するには --yes "
                    "を付けてください。",
                    "処理を中止しました"},
                   true},
        SpokenCase{"NoTarget",
                   {"change", "--ext", "none", "--set", "H", "--yes", "@"},
                   0,
                   {"No file is selected!"},
                   {"ファイルが選択されていません！"}},
        SpokenCase{"DryRunCounts",
                   {"change", "--dry-run", "--set", "A", "@"},
                   0,
                   {"---A -> ---A  @/a.txt", "Files that would change: 0", "Files already as asked: 1"},
                   {"---A -> ---A  @/a.txt", "変更されるファイル数：0", "変更不要のファイル数：1"}},
        SpokenCase{"CollectionFailed",
                   {"list", "@/missing"},
                   1,
                   {"The files could not be collected"},
                   {"ファイルの選択に失敗しました"},
                   true},
        // What failed and why, from the core's kinds of failure.
        SpokenCase{"ReasonOfARefusedCopy",
                   {"change", "--yes", "--set", "H", "--copy-to", "@/d", "@/d"},
                   1,
                   {"The copy destination cannot be used",
                    "@/d/d: cannot copy into: the destination lies inside the folder to copy"},
                   {"コピー先を使えません", "@/d/d: コピー先にできません: コピー先がコピーするフォルダーの中にあります"},
                   true},
        SpokenCase{"ReasonOfAFolderShownAsAFile",
                   {"show", "@/d"},
                   1,
                   {"@/d: is a folder"},
                   {"@/d: フォルダーです"},
                   true},
        // A bit that the volume's store cannot keep, refused by the run and
        // foretold by the dry run.
        SpokenCase{"ReasonOfABitTheVolumeCannotKeep",
                   {"change", "--yes", "--set", "H", "@/r"},
                   1,
                   {"@/r/b.txt", "Files: 1", "*Check: every file in the list will be changed!",
                    "@/r/b.txt: cannot change the attributes of: this file system cannot keep the hidden attribute"},
                   {"@/r/b.txt", "ファイル数：1", "*要確認：リストのファイルすべてが変更対象です！",
                    "@/r/b.txt: 属性を変更できません: このファイルシステムは隠しファイル属性を保てません"},
                   true,
                   true},
        SpokenCase{"ForetoldReasonOfABitTheVolumeCannotKeep",
                   {"change", "--dry-run", "--set", "S", "@/r"},
                   1,
                   {"@/r/b.txt: cannot change the attributes of: this file system cannot keep the system attribute"},
                   {"@/r/b.txt: 属性を変更できません: このファイルシステムはシステム属性を保てません"},
                   true,
                   true},
        SpokenCase{"UnexpectedArgument",
                   {"list", "--bogus", "@"},
                   2,
                   {"unexpected arguments: --bogus", "Run with --help for more information."},
                   {"余分な引数です: --bogus", "詳しくは --help を付けて実行してください。"},
                   true},
        SpokenCase{"MissingOperand",
                   {"list"},
                   2,
                   {"PATH is required", "Run with --help for more information."},
                   {"PATH を指定してください", "詳しくは --help を付けて実行してください。"},
                   true},
        SpokenCase{"OptionWithoutItsPartner",
                   {"list", "--json", "-0", "@"},
                   2,
                   {"--json cannot be given with --null", "Run with --help for more information."},
                   {"--json と --null は同時に指定できません", "詳しくは --help を付けて実行してください。"},
                   true},
        SpokenCase{"BadLetters",
                   {"change", "--set", "Q", "@"},
                   2,
                   {"--set: attributes are given with the letters R, H, S and A: Q",
                    "Run with --help for more information."},
                   {"--set: 属性は R, H, S, A の文字で指定してください: Q", "詳しくは --help を付けて実行してください。"},
                   true},
        SpokenCase{"NoCommand",
                   {},
                   2,
                   {"a command is required: list, show, change or undo", "Run with --help for more information."},
                   {"コマンドを指定してください：list、show、change、undo", "詳しくは --help を付けて実行してください。"},
                   true},
        SpokenCase{"Help",
                   {"list", "--help"},
                   0,
                   {"print the files of each PATH that pass the filter", "Usage: nerika-cli list [OPTIONS] [PATH...]"},
                   {"各 PATH のファイルのうちフィルタを通るものを表示します",
                    "使い方: nerika-cli list [オプション] [PATH...]"}}),
    [](const testing::TestParamInfo<SpokenCase>& info) { return std::string(info.param.name); });

// The system's own error texts speak the run's language where the system has
// that language's messages: a Japanese locale made for the test (LOCPATH)
// gives strerror's Japanese, the C locale its English.
TEST(CliSystemTexts, TheReasonIsTheSystemsTextInTheRunsLanguage)
{
    TempTree tree;
    const std::string locales = tree.addFolder("locales");
    // The argument after the script becomes $0, so the shell never parses the folder's path as
    // part of the command. 2>&1 puts localedef's complaints into `made.out`, which the skip
    // message prints.
    const CliResult made = runProgram("/bin/sh", {"-c", "localedef -i ja_JP -f UTF-8 \"$0\"/ja_JP.UTF-8 2>&1",
                                                  locales});
    // A shell that finds no localedef exits with 127, so this also skips where the tool is not
    // installed.
    if (made.exitCode > 1) // localedef says 1 for warnings
        GTEST_SKIP() << "no Japanese locale can be made here: " << made.out;
    // Set only once the locale exists, and kept for both rounds below; the C locale is built into
    // the C library and does not depend on this folder.
    const ScopedVariable path("LOCPATH", locales.c_str());
    // Never created, so opening it fails with ENOENT, the error whose text both rounds expect.
    const std::string missing = tree.path("missing.txt");

    struct Expected {
        const char* locale;
        std::string line;
    };
    for (const Expected& e : {Expected{JapaneseLocale, missing + ": そのようなファイルやディレクトリはありません"},
                              Expected{EnglishLocale, missing + ": No such file or directory"}}) {
        SCOPED_TRACE(e.locale);
        const ScopedLocale locale(e.locale);
        const CliResult result = runProgram(NERIKA_CLI_PATH, {"show", missing});
        EXPECT_EQ(result.exitCode, 1);
        // Matches the whole of standard error, unlike the table test above: a second line, or a
        // text in the wrong language, fails.
        EXPECT_THAT(linesOf(result.err), ElementsAreArray({e.line}));
    }
}

} // namespace
} // namespace nerika::test
