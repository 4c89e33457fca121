// Runs at the same time on the same files: each file's record is read,
// changed and written under the file's lock, so no run's bit is lost.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/ManyFiles.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::CliResult;
using test::TempTree;

constexpr int Folders = 4;
constexpr int FilesPerFolder = 5000;
// Unlocked, a trial loses a few bits about every second time: three trials
// make a lost bit all but certain to show.
constexpr int Trials = 3;

TEST(CliConcurrentRuns, ThreeRunsOverTwentyThousandFilesLoseNoBit)
{
    TempTree tree;
    for (int trial = 0; trial < Trials; ++trial) {
        const std::string root = "trial" + std::to_string(trial);
        std::vector<std::string> paths;
        for (int folder = 0; folder < Folders; ++folder) {
            const std::string path = tree.addFolder(root + "/f" + std::to_string(folder));
            for (const std::string& name : test::addEmptyFiles(path, "n", FilesPerFolder, ".txt"))
                paths.push_back(path + "/" + name);
        }

        std::vector<std::future<CliResult>> runs;
        for (const char* letters : {"H", "S", "A"}) {
            runs.push_back(std::async(std::launch::async, [&, letters] {
                return test::runProgram(NERIKA_CLI_PATH, {"change", "--tree", "--set", letters, "--yes", tree.path(root)});
            }));
        }
        for (std::future<CliResult>& run : runs) {
            const CliResult result = run.get();
            EXPECT_EQ(result.exitCode, 0) << result.err;
        }

        const FileSystemService fs;
        constexpr std::uint32_t All = AttributeBits::Hidden | AttributeBits::System | AttributeBits::Archive;
        int lost = 0;
        for (const std::string& path : paths)
            lost += (fs.getfile(path).Attributes() & AttributeBits::All) == All ? 0 : 1;
        EXPECT_EQ(lost, 0) << "of " << paths.size() << " files in trial " << trial;
    }
}

} // namespace
} // namespace nerika
