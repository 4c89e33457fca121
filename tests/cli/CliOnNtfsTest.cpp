// nerika-cli on a real NTFS volume (ntfs-3g): attributes that Windows (here:
// setfattr on the volume's own word) set are listed and filtered, and a
// change reaches the volume's word.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sstream>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/CaseName.h"
#include "support/NtfsVolume.h"

namespace nerika {
namespace {

using test::NtfsVolume;
using testing::ElementsAreArray;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

struct NtfsListCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> listed;
};

class CliOnNtfs : public testing::TestWithParam<NtfsListCase> {};

TEST_P(CliOnNtfs, ListsAndFiltersTheVolumesOwnAttributes)
{
    const std::string reason = NtfsVolume::unavailableReason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    NtfsVolume volume;
    ASSERT_TRUE(volume.mounted());
    // As Windows left them: read-only archive, hidden archive, normal,
    // hidden system with "not content indexed", and a read-only one below.
    const std::pair<const char*, std::uint32_t> files[] = {
        {"a.txt", 0x21}, {"b.txt", 0x22}, {"c.txt", 0x80}, {"d.txt", 0x2006}, {"sub/e.txt", 0x01}};
    for (const auto& [name, word] : files)
        volume.setNtfsWord(volume.addFile(name, "x"), word);

    std::vector<std::string> arguments{"list"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    arguments.push_back(volume.mountPoint());
    const test::CliResult result = test::runProgram(NERIKA_CLI_PATH, arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> expected;
    for (const std::string& name : GetParam().listed)
        expected.push_back(volume.path(name));
    EXPECT_THAT(lines(result.out), ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(Filters, CliOnNtfs,
                         testing::Values(NtfsListCase{"ReadOnly", {"--filter", "R"}, {"a.txt"}},
                                         NtfsListCase{"ReadOnlyWholeTree", {"--filter", "R", "--tree"},
                                                      {"a.txt", "sub/e.txt"}},
                                         NtfsListCase{"HiddenOrSystem", {"--filter", "HS"}, {"b.txt", "d.txt"}},
                                         NtfsListCase{"ExactlyHiddenArchive", {"--filter", "HA", "--exact"}, {"b.txt"}},
                                         NtfsListCase{"NormalHasNoAttribute", {"--exact"}, {"c.txt"}}),
                         test::CaseName());

TEST(CliOnNtfsChange, ChangeReachesTheVolumesWord)
{
    const std::string reason = NtfsVolume::unavailableReason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    NtfsVolume volume;
    ASSERT_TRUE(volume.mounted());
    const std::string a = volume.addFile("a.txt", "x");
    const std::string b = volume.addFile("b.txt", "x");
    volume.setNtfsWord(a, 0x21);
    const test::CliResult result = test::runProgram(
        NERIKA_CLI_PATH, {"change", "--filter", "R", "--set", "HS", "--clear", "A", "--yes", volume.mountPoint()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(volume.ntfsWord(a), 0x07);
    EXPECT_EQ(volume.ntfsWord(b), 0x20);
}

} // namespace
} // namespace nerika
