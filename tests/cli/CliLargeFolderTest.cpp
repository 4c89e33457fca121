// nerika-cli on one folder of 200,000 files: no table limits what is listed
// or changed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"
#include "support/ManyFiles.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::CliResult;
using test::linesOf;
using test::TempTree;
using testing::ElementsAre;

// Runs the built program twice on one folder of 200,000 empty .txt files and a single .dat file,
// first to list and then to change. The listing must have one line per .txt file and start and end
// with the right names. The summary of the change is then checked against the attributes read back
// from each file.
constexpr int Count = 200000;

TEST(CliLargeFolder, TwoHundredThousandFilesAreAllListedAndChanged)
{
    TempTree tree;
    const std::string folder = tree.addFolder("many");
    const std::vector<std::string> names = test::addEmptyFiles(folder, "f", Count, ".txt");
    tree.addFile("many/other.dat");

    const CliResult listed = test::runProgram(NERIKA_CLI_PATH, {"list", "--ext", "txt", folder});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::vector<std::string> lines = linesOf(listed.out);
    // Asserted, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Count));
    EXPECT_EQ(lines.front(), NativePath::join(folder, names.front()));
    EXPECT_EQ(lines.back(), NativePath::join(folder, names.back()));

    const CliResult changed = test::runProgram(NERIKA_CLI_PATH, {"change", "--ext", "txt", "--set", "H", "--yes", folder});
    // Standard error also carries the confirmation list, so a failure quotes only its first 2000
    // bytes.
    ASSERT_EQ(changed.exitCode, 0) << changed.err.substr(0, 2000);
    EXPECT_THAT(linesOf(changed.out), ElementsAre("変更したファイル数：200000", "変更不要のファイル数：0", "失敗したファイル数：0"));
    const FileSystemService fileSystem;
    // Counted, so that a broken run gives one failure instead of up to 200,000.
    int notHidden = 0;
    for (const std::string& name : names)
        notHidden += (fileSystem.getfile(NativePath::join(folder, name)).Attributes() & AttributeBits::Hidden) ? 0 : 1;
    EXPECT_EQ(notHidden, 0);
    EXPECT_EQ(fileSystem.getfile(tree.path("many/other.dat")).Attributes() & AttributeBits::Hidden, 0u);
}

} // namespace
} // namespace nerika
