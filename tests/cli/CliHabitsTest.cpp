// The habits of command-line tools: -q, -v, the short forms -n -y -r -R,
// and -j with the processors of the affinity mask as the default.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "CliRunner.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/ManyFiles.h"
#include "support/TempTree.h"

#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace nerika::test {
namespace {

// Runs the built program with the short and long forms of its options and checks what a user would
// notice. The first table compares the exit code and both output streams over a small folder, and
// is skipped where there is no user.DOSATTRIB. The second counts the threads a change starts: the
// program runs under strace, if need be with a narrowed affinity mask, and the clone calls in the
// trace are counted.
struct HabitCase {
    const char* name;
    // "@" stands for the folder: a.txt, b.txt (hidden), sub/c.txt, and with
    // `broken` bad.txt, whose record cannot be read.
    std::vector<std::string> arguments;
    bool broken;
    int exitCode;
    std::string out;
    // A pattern for the whole of standard error, so "" demands that nothing was written there.
    std::string err;

    friend void PrintTo(const HabitCase& c, std::ostream* out) { *out << c.name; }
};

class CliHabitsTest : public testing::TestWithParam<HabitCase> {};

TEST_P(CliHabitsTest, SaysWhatTheHabitAsks)
{
#ifdef __linux__
    const HabitCase& c = GetParam();
    TempTree tree;
    const std::string folder = tree.addFolder("folder");
    tree.addFile("folder/a.txt", "x");
    // Already hidden, so --set H finds one file as asked beside the one it changes.
    FileSystemService().getfile(tree.addFile("folder/b.txt", "x")).setAttributes(AttributeBits::Hidden);
    tree.addFile("folder/sub/c.txt", "x");
    if (c.broken) {
        const std::string record = "not a record";
        const std::string bad = tree.addFile("folder/bad.txt", "x");
        // Written straight to the extended attribute, since the text has to be something that does
        // not read as a record. If the file system refuses it, the test ends here instead of
        // running with a readable bad.txt.
        ASSERT_EQ(::lsetxattr(bad.c_str(), "user.DOSATTRIB", record.data(), record.size(), 0), 0);
    }
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(withRoot(argument, folder));

    const ScopedLocale english(EnglishLocale);
    const CliResult result = runProgram(NERIKA_CLI_PATH, arguments);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, withRoot(c.out, folder));
    EXPECT_THAT(result.err, testing::MatchesRegex(withRoot(c.err, folder))) << result.err;
#else
    GTEST_SKIP() << "needs user.DOSATTRIB";
#endif
}

// Without -r the targets lie directly in the folder: a.txt is changed, b.txt is as asked and
// bad.txt fails, which gives 1, 1 and 1, and the failure brings the counts out in spite of
// --quiet. With -r, sub/c.txt joins them, so the dry run counts 2 that would change, yet it still
// lists b.txt with the same letters on both sides.
INSTANTIATE_TEST_SUITE_P(
    Habits, CliHabitsTest,
    testing::Values(
        HabitCase{"QuietRunThatWentWell", {"change", "-q", "-y", "--set", "H", "@"}, false, 0, "", ""},
        HabitCase{"QuietRunWithAFailure",
                  {"change", "--quiet", "--yes", "--set", "H", "@"},
                  true,
                  1,
                  "Files changed: 1\nFiles already as asked: 1\nFiles failed: 1\n",
                  "@/bad.txt: [^\n]+\n"},
        HabitCase{"QuietWithNothingToChange", {"change", "-q", "-y", "--ext", "none", "--set", "H", "@"}, false, 0, "",
                  ""},
        HabitCase{"VerboseNamesEachFile",
                  {"change", "-v", "-y", "--set", "H", "@"},
                  false,
                  0,
                  "changed  @/a.txt\nas asked @/b.txt\nFiles changed: 1\nFiles already as asked: 1\nFiles failed: 0\n",
                  ".*Files: 2\n.*"},
        HabitCase{"ShortDryRunOfTheTree",
                  {"change", "-n", "-r", "--set", "H", "@"},
                  false,
                  0,
                  "---- -> -H--  @/a.txt\n-H-- -> -H--  @/b.txt\n---- -> -H--  @/sub/c.txt\n"
                  "Files that would change: 2\nFiles already as asked: 1\nFiles that would fail: 0\n",
                  ""},
        HabitCase{"CapitalRIsTheTreeToo", {"list", "-R", "@"}, false, 0, "@/a.txt\n@/b.txt\n@/sub/c.txt\n", ""}),
    [](const testing::TestParamInfo<HabitCase>& info) { return std::string(info.param.name); });

struct ThreadsCase {
    const char* name;
    // The processors the run may use ("" for all), and the -j it is given.
    std::string cpus;
    // Placed before the folder on the command line; when empty, the mask alone decides.
    std::vector<std::string> jobs;
    // The threads the run starts.
    int threads;

    friend void PrintTo(const ThreadsCase& c, std::ostream* out) { *out << c.name; }
};

class CliThreadsTest : public testing::TestWithParam<ThreadsCase> {};

// The threads that a change of 3,000 files starts, counted by strace.
TEST_P(CliThreadsTest, AsManyWorkersAsTheProcessMayRunOrAsAsked)
{
    const ThreadsCase& c = GetParam();
    // The chain fails if either tool is missing or if processors 0 and 1 are not both open to this
    // process; the mask cases need both.
    if (runProgram("/bin/sh", {"-c", "command -v strace && command -v taskset && taskset -c 0,1 true"}).exitCode != 0)
        GTEST_SKIP() << "needs strace, taskset and two processors";
    TempTree tree;
    const std::string folder = tree.addFolder("many");
    addEmptyFiles(folder, "f", 3000, ".txt");
    const std::string trace = tree.path("trace");
    // -f follows the threads as they start, and -o keeps the trace out of the program's standard
    // error. Both calls are traced because the C library may start a thread with either. The trace
    // file lies beside the folder, not in it, so it is no target of the change.
    std::vector<std::string> command{"strace", "-f", "-qq", "-e", "trace=clone,clone3", "-o", trace, NERIKA_CLI_PATH,
                                     "change", "-q", "-y", "--set", "H"};
    command.insert(command.end(), c.jobs.begin(), c.jobs.end());
    command.push_back(folder);
    // In front of strace, because an affinity mask is inherited by the programs started under it.
    if (!c.cpus.empty())
        command.insert(command.begin(), {"taskset", "-c", c.cpus});

    // The program is given by its path, so its name is dropped from the arguments. With cpus "0",
    // taskset receives -c 0 strace -f and the rest, and starts strace itself.
    const CliResult result = runProgram(command.front() == "taskset" ? "/usr/bin/taskset" : "/usr/bin/strace",
                                        std::vector<std::string>(command.begin() + 1, command.end()));

    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::ifstream in(trace);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string traced = text.str();
    int clones = 0;
    // One line a call, "clone(" or "clone3(".
    for (std::size_t at = traced.find("clone"); at != std::string::npos; at = traced.find("clone", at + 1)) {
        // The parenthesis matters: strace splits an interrupted call into two lines, and the
        // second reads "clone3 resumed", which must not count again. Flags such as CLONE_VM are in
        // capitals and are not found.
        if (traced.compare(at, 6, "clone(") == 0 || traced.compare(at, 7, "clone3(") == 0)
            ++clones;
    }
    EXPECT_EQ(clones, c.threads) << traced;
}

// The main thread is not cloned and so is not counted: one job gives 0, not 1, while two
// processors give 2. The last case allows one processor but asks for 3 jobs, and expects 3.
INSTANTIATE_TEST_SUITE_P(
    Threads, CliThreadsTest,
    testing::Values(ThreadsCase{"OneJobIsNoWorkerThread", "", {"-j", "1"}, 0},
                    ThreadsCase{"OneProcessorOfTheMask", "0", {}, 0},
                    ThreadsCase{"TwoProcessorsOfTheMask", "0,1", {}, 2},
                    ThreadsCase{"JobsAskedForWinOverTheMask", "0", {"--jobs", "3"}, 3}),
    [](const testing::TestParamInfo<ThreadsCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace nerika::test
