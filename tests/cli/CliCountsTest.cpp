// The summary of a change counts the files written, the files already as
// asked (nothing written) and the files that failed, each apart, and the
// run ends well only when none failed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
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

using testing::ElementsAre;

struct CountsCase {
    const char* name;
    // Files made plain, files made hidden already, files whose record cannot be read.
    int plain;
    int hidden;
    int broken;
    std::vector<std::string> options;
    // Runs of the same command one after the other; the counts of the last.
    int runs;
    std::size_t written;
    std::size_t alreadyAsAsked;
    std::size_t failed;

    friend void PrintTo(const CountsCase& c, std::ostream* out) { *out << c.name; }
};

class CliCountsTest : public testing::TestWithParam<CountsCase> {};

TEST_P(CliCountsTest, WrittenAlreadyAsAskedAndFailedApart)
{
#ifdef __linux__
    const CountsCase& c = GetParam();
    TempTree tree;
    const std::string folder = tree.addFolder("folder");
    addEmptyFiles(folder, "p", c.plain, ".txt");
    for (const std::string& name : addEmptyFiles(folder, "h", c.hidden, ".txt"))
        FileSystemService().getfile(folder + "/" + name).setAttributes(AttributeBits::Hidden);
    const std::string record = "not a record";
    for (const std::string& name : addEmptyFiles(folder, "x", c.broken, ".txt"))
        ASSERT_EQ(::lsetxattr((folder + "/" + name).c_str(), "user.DOSATTRIB", record.data(), record.size(), 0), 0);
    std::vector<std::string> arguments{"change", "--yes"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    for (std::string& argument : arguments) {
        if (argument == "JOURNAL")
            argument = tree.path("journal.jsonl");
    }
    arguments.push_back(folder);

    const ScopedLocale english(EnglishLocale);
    CliResult result;
    for (int run = 0; run < c.runs; ++run)
        result = runProgram(NERIKA_CLI_PATH, arguments);

    EXPECT_EQ(result.exitCode, c.failed == 0 ? 0 : 1) << result.err.substr(0, 2000);
    EXPECT_THAT(linesOf(result.out), ElementsAre("Files changed: " + std::to_string(c.written),
                                                 "Files already as asked: " + std::to_string(c.alreadyAsAsked),
                                                 "Files failed: " + std::to_string(c.failed)));
#else
    GTEST_SKIP() << "needs user.DOSATTRIB";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CliCountsTest,
    testing::Values(CountsCase{"AllThreeKinds", 3, 2, 1, {"--set", "H"}, 1, 3, 2, 1},
                    CountsCase{"TheSameRunTwice", 3, 2, 1, {"--set", "H"}, 2, 0, 5, 1},
                    CountsCase{"NoneFails", 3, 2, 0, {"--set", "H"}, 1, 3, 2, 0},
                    CountsCase{"ClearingWhatIsNotThere", 3, 2, 0, {"--clear", "S"}, 1, 0, 5, 0},
                    CountsCase{"Journaled", 3, 2, 1, {"--set", "H", "--journal", "JOURNAL"}, 1, 3, 2, 1},
                    CountsCase{"JournaledTwice", 3, 2, 0, {"--set", "H", "--journal", "JOURNAL"}, 2, 0, 5, 0},
                    // Enough files for the worker threads.
                    CountsCase{"OnWorkerThreads", 700, 600, 3, {"--set", "H"}, 1, 700, 600, 3},
                    CountsCase{"OnWorkerThreadsTwice", 700, 600, 3, {"--set", "H"}, 2, 0, 1300, 3}),
    [](const testing::TestParamInfo<CountsCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace nerika::test
