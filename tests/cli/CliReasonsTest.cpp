// Every failure of nerika-cli says the program's message on standard error
// and, on the line below it, the reason: the path, what failed and the
// system's error, all of it in English here, the system's error included.
// Each case runs in this process through the nerika_cli
// library and as the built program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/ProgramRun.h"
#include "CliRunner.h"
#include "cli/CliTexts.h"
#include "support/TreeSnapshot.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

using testing::EndsWith;
using testing::StartsWith;

// A tree for the sources, and a small disk of its own where a case needs one.
struct Scene {
    TempTree tree;
    std::unique_ptr<SmallTmpfs> disk;

    // False (with the reason to skip) when the disk could not be mounted.
    bool mountDisk(std::size_t bytes, std::string& skip)
    {
        disk = std::make_unique<SmallTmpfs>(bytes);
        if (!disk->mounted())
            skip = disk->whyNot();
        return disk->mounted();
    }
};

struct ReasonCase {
    const char* name;
    // Makes the files of the case and returns the arguments; sets `skip` when
    // the case cannot run here.
    std::vector<std::string> (*arrange)(Scene& scene, std::string& skip);
    // The program's message, or nullptr where the reason line stands alone
    // (a file that failed among others, after the summary on standard output).
    const char* message;
    // The path that the reason names first, and the system's error it ends with.
    std::string (*reasonPath)(const Scene& scene);
    const char* systemError;

    friend void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }
};

const ReasonCase Cases[] = {
    {"ListOfAMissingStartFolder",
     [](Scene& s, std::string&) { return std::vector<std::string>{"list", "--tree", s.tree.path("nowhere")}; },
     cli::EnglishTexts.collectionFailed, [](const Scene& s) { return s.tree.path("nowhere"); },
     "No such file or directory"},
    {"ChangeOfAMissingStartFolder",
     [](Scene& s, std::string&) {
         return std::vector<std::string>{"change", "--set", "H", "--yes", s.tree.path("nowhere")};
     },
     cli::EnglishTexts.collectionFailed, [](const Scene& s) { return s.tree.path("nowhere"); },
     "No such file or directory"},
    {"CopyDestinationInsideTheSource",
     [](Scene& s, std::string&) {
         s.tree.addFile("src/a.txt", "alpha");
         s.tree.addFolder("src/sub");
         return std::vector<std::string>{"change", "--set", "H", "--yes", "--copy-to", s.tree.path("src/sub"),
                                         s.tree.path("src")};
     },
     cli::EnglishTexts.destinationRefused, [](const Scene& s) { return s.tree.path("src/sub/src"); },
     "the destination lies inside the folder to copy"},
    {"DiskFullDuringTheCopy",
     [](Scene& s, std::string& skip) {
         s.tree.addFile("src/one.bin", std::string(40 * 1024, '1'));
         s.tree.addFile("src/two.bin", std::string(40 * 1024, '2'));
         if (!s.mountDisk(64 * 1024, skip))
             return std::vector<std::string>{};
         return std::vector<std::string>{"change", "--set", "H", "--yes", "--copy-to", s.disk->root(),
                                         s.tree.path("src")};
     },
     // The file whose copy ran out of room.
     cli::EnglishTexts.copyFailed, [](const Scene& s) { return s.tree.path("src/"); }, "No space left on device"},
    {"CopyDestinationThatCannotBeWritten",
     [](Scene& s, std::string& skip) {
         s.tree.addFile("src/a.txt", "alpha");
         if (!s.mountDisk(64 * 1024, skip) || !s.disk->makeReadOnly()) {
             skip = "no read-only tmpfs here";
             return std::vector<std::string>{};
         }
         return std::vector<std::string>{"change", "--set", "H", "--yes", "--copy-to", s.disk->root(),
                                         s.tree.path("src")};
     },
     cli::EnglishTexts.destinationRefused, [](const Scene& s) { return s.disk->path("src"); },
     "Read-only file system"},
    {"FileThatCannotBeWritten",
     [](Scene& s, std::string& skip) {
         if (!s.mountDisk(64 * 1024, skip))
             return std::vector<std::string>{};
         std::ofstream(s.disk->path("a.txt")) << "alpha";
         if (!s.disk->makeReadOnly()) {
             skip = "no read-only tmpfs here";
             return std::vector<std::string>{};
         }
         return std::vector<std::string>{"change", "--set", "H", "--yes", s.disk->root()};
     },
     nullptr, [](const Scene& s) { return s.disk->path("a.txt"); }, "Read-only file system"},
};

class CliReasonsTest : public testing::TestWithParam<std::tuple<ReasonCase, CliWay>> {};

TEST_P(CliReasonsTest, TheMessageAndBelowItThePathWhatFailedAndTheSystemsError)
{
    const auto& [c, way] = GetParam();
    Scene scene;
    std::string skip;
    const std::vector<std::string> arguments = c.arrange(scene, skip);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    const TreeSnapshot before = snapshotTree(scene.tree.root());

    const ScopedLocale english(EnglishLocale);
    const CliResult result = runCli(way, arguments);

    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::vector<std::string> lines = linesOf(result.err);
    std::size_t reasonLine = 0;
    if (c.message) {
        ASSERT_GE(lines.size(), 2u) << result.err;
        EXPECT_EQ(lines[0], c.message);
        reasonLine = 1;
    } else {
        // A file's failure follows the confirmation list, which goes to
        // standard error too, where the question is asked.
        ASSERT_GE(lines.size(), 1u) << result.err;
        reasonLine = lines.size() - 1;
    }
    const std::string& reason = lines[reasonLine];
    EXPECT_THAT(reason, StartsWith(c.reasonPath(scene))) << reason;
    EXPECT_THAT(reason, EndsWith(": " + std::string(c.systemError))) << reason;
    // path: what failed: the system's error
    EXPECT_GE(std::count(reason.begin(), reason.end(), ':'), 2) << reason;
    EXPECT_EQ(lines.size(), reasonLine + 1) << result.err;
    // The sources are as they were.
    EXPECT_EQ(snapshotTree(scene.tree.root()), before);
}

INSTANTIATE_TEST_SUITE_P(Failures, CliReasonsTest,
                         testing::Combine(testing::ValuesIn(Cases),
                                          testing::Values(CliWay::InProcess, CliWay::Program)),
                         [](const testing::TestParamInfo<std::tuple<ReasonCase, CliWay>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    nameOf(std::get<1>(info.param));
                         });

} // namespace
} // namespace nerika::test
