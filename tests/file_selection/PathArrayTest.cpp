#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "file_selection/PathArray.h"
#include "file_selection/PathArrayView.h"
#include "support/CaseName.h"

namespace nerika {
namespace {

// Paths whose lengths run through 1 to 300 bytes, each unlike its
// neighbours, `count` of them.
std::vector<std::string> variedPaths(std::size_t count, char tag)
{
    std::vector<std::string> paths;
    paths.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string path = "/" + std::string(1, tag) + "/" + std::to_string(i) + "/";
        path.resize(1 + (i * 37) % 300, static_cast<char>('a' + i % 26));
        paths.push_back(std::move(path));
    }
    return paths;
}

std::string everyByte()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// Every way of reading the table gives back exactly `expected`.
void expectHolds(const PathArray& table, const std::vector<std::string>& expected)
{
    ASSERT_EQ(table.size(), expected.size());
    std::size_t i = 0;
    for (const std::string_view path : table) {
        ASSERT_LT(i, expected.size());
        ASSERT_EQ(path, expected[i]) << "entry " << i << " by iteration";
        ASSERT_EQ(table[i], expected[i]) << "entry " << i << " by index";
        ++i;
    }
    EXPECT_EQ(i, expected.size());
    EXPECT_EQ(PathArrayView(table).strings(), expected);
}

struct ContentCase {
    const char* name;
    std::function<std::vector<std::string>()> paths;
};

void PrintTo(const ContentCase& c, std::ostream* os)
{
    *os << c.name;
}

class PathArrayContentTest : public testing::TestWithParam<ContentCase> {};

TEST_P(PathArrayContentTest, GivesBackEveryPathByteForByteInOrder)
{
    const std::vector<std::string> paths = GetParam().paths();
    PathArray table;
    for (const std::string& path : paths)
        table.push_back(path);
    ASSERT_NO_FATAL_FAILURE(expectHolds(table, paths));
    EXPECT_EQ(table.front(), paths.front());
    EXPECT_EQ(table.back(), paths.back());
    EXPECT_EQ(table.string(paths.size() / 2), paths[paths.size() / 2]);
    EXPECT_THROW((void)table.at(paths.size()), std::out_of_range);

    const PathArray copy(table);
    EXPECT_TRUE(copy == table);
    ASSERT_NO_FATAL_FAILURE(expectHolds(copy, paths));
}

INSTANTIATE_TEST_SUITE_P(
    Contents, PathArrayContentTest,
    testing::Values(
        // About 7.5 MB: blocks from the smallest up to several of the largest.
        ContentCase{"GrowsAcrossBlocks", [] { return variedPaths(50000, 'g'); }},
        ContentCase{"PathsLongerThanABlock",
                    [] {
                        return std::vector<std::string>{
                            "/before", std::string(3 * PathArray::LargestBlock + 5, 'L'), "/between",
                            // With its length in front it no longer fits one block.
                            std::string(PathArray::LargestBlock, 'M'), std::string(PathArray::LargestBlock - 3, 'N'),
                            "/after"};
                    }},
        ContentCase{"OddBytesAndLengthsAtTheirSteps",
                    [] {
                        return std::vector<std::string>{
                            std::string("/caf\xe9/\xff\xfe\x80.txt"),
                            std::string("/with\0nul/inside", 16),
                            std::string("/line\nend\r/tab\t"),
                            everyByte(),
                            std::string(1, '\0'),
                            std::string(127, 'a'),
                            std::string(128, 'b'),
                            std::string(16383, 'c'),
                            std::string(16384, 'd'),
                            "/\xe5\x86\x99\xe7\x9c\x9f/2024/a.jpg",
                        };
                    }}),
    test::CaseName());

TEST(PathArrayTest, ClearedTableKeepsItsBlocksAndHoldsTheNewPathsRight)
{
    const std::vector<std::string> first = variedPaths(40000, 'f');
    PathArray table(first.begin(), first.end());
    const std::size_t stored = table.storedBytes();
    ASSERT_GT(stored, 2 * PathArray::LargestBlock);

    // Fewer, other paths, one of them longer than a block.
    std::vector<std::string> second = variedPaths(15000, 's');
    second.insert(second.begin() + 7000, std::string(PathArray::LargestBlock + 1, 'X'));
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.storedBytes(), stored);
    for (const std::string& path : second)
        table.push_back(path);
    ASSERT_NO_FATAL_FAILURE(expectHolds(table, second));

    // The block of the long path goes with the clear; the others serve again.
    table.clear();
    EXPECT_EQ(table.storedBytes(), stored);
    table.assign(first.begin(), first.end());
    ASSERT_NO_FATAL_FAILURE(expectHolds(table, first));
    EXPECT_EQ(table.storedBytes(), stored);
}

TEST(PathArrayTest, WritingAnEntryChangesThatEntryAlone)
{
    PathArray table(4, "/old/entry");
    table.set(1, "/new");                             // shorter: in its place
    table.set(2, "/a/much/longer/path/than/before");  // longer: stored anew
    table.set(3, table[3].substr(4));                 // a piece of itself
    table.set(6, "/past/the/end");                    // empty entries between
    const std::vector<std::string> expected = {"/old/entry", "/new", "/a/much/longer/path/than/before", "/entry", "",
                                               "", "/past/the/end"};
    ASSERT_NO_FATAL_FAILURE(expectHolds(table, expected));

    table.set(0, "");
    EXPECT_EQ(table[0], "");
    table.resize(2);
    ASSERT_NO_FATAL_FAILURE(expectHolds(table, {"", "/new"}));
    table.resize(3);
    ASSERT_NO_FATAL_FAILURE(expectHolds(table, {"", "/new", ""}));
}

// A collection that finds again what a list holds: the entries equal to the
// list's at the same index refer to the list's bytes, the others (and those
// past its end) are stored; writing an entry never writes the list's table,
// and the table keeps working once the list has let go of it or the sharing ends.
TEST(PathArrayTest, EntriesEqualToTheSharedTablesReferToItAndTheRestAreStored)
{
    const std::vector<std::string> listed = variedPaths(6000, 'l');
    auto base = std::make_shared<const PathArray>(listed.begin(), listed.end());
    const std::weak_ptr<const PathArray> baseAlive = base;
    std::vector<std::string> expected;
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < listed.size() + 500; ++i) {
        const bool same = i < listed.size() && i % 3 != 0;
        expected.push_back(same ? listed[i] : "/other/" + std::to_string(i));
        if (!same)
            stored.push_back(expected.back());
    }

    PathArray table;
    table.shareBytesWith(base);
    for (const std::string& path : expected)
        table.push_back(path);
    ASSERT_NO_FATAL_FAILURE(expectHolds(table, expected));
    EXPECT_EQ(table.storedBytes(), PathArray(stored.begin(), stored.end()).storedBytes());

    base.reset();
    ASSERT_FALSE(baseAlive.expired()) << "the table keeps what it refers to";
    ASSERT_NO_FATAL_FAILURE(expectHolds(table, expected));

    table.set(1, "/x");
    table.set(2, std::string(400, 'y'));
    expected[1] = "/x";
    expected[2] = std::string(400, 'y');
    ASSERT_NO_FATAL_FAILURE(expectHolds(table, expected));
    ASSERT_NO_FATAL_FAILURE(expectHolds(*baseAlive.lock(), listed));

    const PathArray copy(table);
    ASSERT_NO_FATAL_FAILURE(expectHolds(copy, expected));

    table.shareBytesWith(nullptr);
    EXPECT_TRUE(baseAlive.expired());
    ASSERT_NO_FATAL_FAILURE(expectHolds(table, expected));
}

} // namespace
} // namespace nerika
