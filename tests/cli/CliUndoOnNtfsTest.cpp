// change --journal and undo on a real NTFS volume (a mkntfs image under
// ntfs-3g): the volume's own attribute word comes back exactly, the bits
// outside the four included.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "support/ProgramRun.h"
#include "support/NtfsVolume.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::NtfsVolume;

TEST(CliUndoOnNtfs, PutsTheVolumesWordBackExactly)
{
    const std::string reason = NtfsVolume::unavailableReason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    NtfsVolume volume;
    ASSERT_TRUE(volume.mounted());
    // As Windows left them: read-only archive; hidden system with "not
    // content indexed" (0x2000); normal; read-only below.
    const std::pair<const char*, std::uint32_t> files[] = {
        {"a.txt", 0x21}, {"b.txt", 0x2006}, {"c.txt", 0x80}, {"sub/d.txt", 0x01}};
    for (const auto& [name, word] : files)
        volume.setNtfsWord(volume.addFile(name, "x"), word);
    // The words as the disk holds them, to compare with after the undo.
    volume.unmount();
    std::vector<std::int64_t> onDisk;
    for (const auto& [name, word] : files)
        onDisk.push_back(volume.ntfsinfoWord(name));
    volume.remount();
    const test::TempTree outside;
    const std::string journal = outside.path("journal.jsonl");

    const test::CliResult run = test::runProgram(
        NERIKA_CLI_PATH, {"change", "--yes", "--tree", "--set", "H", "--clear", "RS", "--journal", journal,
                          volume.mountPoint()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(volume.ntfsWord(volume.path("a.txt")), 0x22);
    ASSERT_EQ(volume.ntfsWord(volume.path("b.txt")), 0x2002);

    const test::CliResult undo = test::runProgram(NERIKA_CLI_PATH, {"undo", journal});
    EXPECT_EQ(undo.exitCode, 0) << undo.err << undo.out;
    for (const auto& [name, word] : files)
        EXPECT_EQ(volume.ntfsWord(volume.path(name)), static_cast<std::int64_t>(word)) << name;

    // And on the disk itself, after the volume was written out.
    volume.unmount();
    for (std::size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(volume.ntfsinfoWord(files[i].first), onDisk[i]) << files[i].first;
}

} // namespace
} // namespace nerika
