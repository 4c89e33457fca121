// nerika-cli on a real NTFS volume (ntfs-3g): attributes that Windows (here:
// setfattr on the volume's own word) set are listed and filtered, and a
// change reaches the volume's word.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "support/ProgramRun.h"
#include "support/CaseName.h"
#include "support/NtfsVolume.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::NtfsVolume;
using test::linesOf;
using testing::ElementsAreArray;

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
    EXPECT_THAT(linesOf(result.out), ElementsAreArray(expected));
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

// Copy mode onto ntfs-3g: a file that the system attribute would turn into a
// FIFO (empty) or a socket (1 byte) is copied without it and named with why,
// as the entries left out are; the run goes on and changes every copy.
struct CopyWithoutSystemCase {
    const char* name;
    const char* locale;
    std::string count;
    std::string emptyLine;
    std::string oneByteLine;

    friend void PrintTo(const CopyWithoutSystemCase& c, std::ostream* out) { *out << c.name; }
};

// A copy from a folder of the temporary tree onto a fresh ntfs-3g volume.
class NtfsCopyTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = NtfsVolume::unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        volume = std::make_unique<NtfsVolume>();
        ASSERT_TRUE(volume->mounted());
    }

    // A file of the tree with its attributes in a text record; its path.
    std::string fileWithRecord(const std::string& relative, const std::string& content, const std::string& record)
    {
        const std::string path = tree.addFile(relative, content);
        EXPECT_EQ(::setxattr(path.c_str(), "user.DOSATTRIB", record.data(), record.size(), 0), 0) << path;
        return path;
    }

    std::unique_ptr<NtfsVolume> volume;
    test::TempTree tree;
};

class CliCopyOntoNtfs : public NtfsCopyTest, public testing::WithParamInterface<CopyWithoutSystemCase> {};

TEST_P(CliCopyOntoNtfs, CopiesWithoutTheSystemAttributeWhatItWouldTurnIntoSomethingElse)
{
    const std::string empty = fileWithRecord("folder/__init__.py", "", "0x4");
    const std::string oneByte = fileWithRecord("folder/sub/.gitkeep", "\n", "0x24");
    fileWithRecord("folder/sub/system.dat", "more than one byte", "0x4");
    tree.addFile("folder/plain.txt", "plain");
    const test::ScopedLocale locale(GetParam().locale);

    const test::CliResult result = test::runProgram(
        NERIKA_CLI_PATH, {"change", "--set", "H", "--yes", "--copy-to", volume->mountPoint(), tree.path("folder")});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, testing::HasSubstr("\n" + GetParam().count + "2\n")) << result.out;
    // The originals named (the confirmation list names the copies).
    std::vector<std::string> named;
    for (const std::string& line : linesOf(result.err))
        if (line.starts_with(tree.path("folder")))
            named.push_back(line);
    EXPECT_THAT(named, ElementsAreArray({empty + ": " + GetParam().emptyLine, oneByte + ": " + GetParam().oneByteLine}));
    // Regular files, changed as the others are, without S.
    const std::pair<const char*, std::int64_t> copies[] = {
        {"folder/__init__.py", 0x02}, {"folder/sub/.gitkeep", 0x22}, {"folder/sub/system.dat", 0x06},
        {"folder/plain.txt", 0x02}};
    for (const auto& [name, word] : copies) {
        struct stat st;
        ASSERT_EQ(::lstat(volume->path(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(volume->ntfsWord(volume->path(name)), word) << name;
    }
    // As Windows reads the volume.
    volume->unmount();
    EXPECT_EQ(volume->ntfsinfoWord("folder/__init__.py"), 0x02);
    EXPECT_EQ(volume->ntfsinfoWord("folder/sub/.gitkeep"), 0x22);
}

// The dry run of that copy says the same, and changes the copy's forecast as
// the copy will be: without S.
TEST_F(NtfsCopyTest, DryRunSaysWhichCopiesWouldLoseTheSystemAttribute)
{
    const std::string empty = fileWithRecord("folder/__init__.py", "", "0x4");
    const std::string kept = fileWithRecord("folder/kept.txt", "kept", "0x4");
    const test::ScopedLocale locale(test::EnglishLocale);

    const test::CliResult result
        = test::runProgram(NERIKA_CLI_PATH, {"change", "--set", "H", "--dry-run", "--copy-to", volume->mountPoint(),
                                             tree.path("folder")});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(linesOf(result.err),
              std::vector<std::string>{empty + ": copied without the system attribute (with it, ntfs-3g would show "
                                               "this empty file as a FIFO)"});
    EXPECT_THAT(result.out, testing::HasSubstr("-H--  " + empty + "\n")) << result.out;
    EXPECT_THAT(result.out, testing::HasSubstr("-HS-  " + kept + "\n")) << result.out;
    struct stat st;
    EXPECT_NE(::lstat(volume->path("folder").c_str(), &st), 0) << "the dry run copied";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, CliCopyOntoNtfs,
    testing::Values(
        CopyWithoutSystemCase{
            "English", test::EnglishLocale, "Files copied without the system attribute: ",
            "copied without the system attribute (with it, ntfs-3g would show this empty file as a FIFO)",
            "copied without the system attribute (with it, ntfs-3g would show this 1-byte file as a socket)"},
        CopyWithoutSystemCase{"Japanese", test::JapaneseLocale, "システム属性を付けずにコピーしたファイル数：",
                              "システム属性を付けずにコピーしました（付けると ntfs-3g がこの空のファイルを "
                              "FIFOとして見せるため）",
                              "システム属性を付けずにコピーしました（付けると ntfs-3g がこの 1 "
                              "バイトのファイルをソケットとして見せるため）"}),
    test::CaseName());

} // namespace
} // namespace nerika
