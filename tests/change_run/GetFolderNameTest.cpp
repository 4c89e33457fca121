/*
 * Runs GetFolderName over a table of paths and compares the result with the expected name. The
 * table is written with "/" throughout, and each path goes through native() before the call, so
 * the same cases hold where the separator is another character.
 */
#include <gtest/gtest.h>

#include <string>

#include "change_run/GetFolderName.h"
#include "platform/NativePath.h"

namespace nerika {
namespace {

struct FolderNameCase {
    std::string path; // "/" stands for the native separator
    std::string expected;
};

std::string native(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = NativePath::Separator;
    }
    return path;
}

class GetFolderNameTest : public ::testing::TestWithParam<FolderNameCase> {};

TEST_P(GetFolderNameTest, NamesTheFolderAfterTheLastSeparator)
{
    const std::string path = native(GetParam().path);
    EXPECT_EQ(GetFolderName(path), GetParam().expected) << "path: " << path;
}

// The name is what follows the last separator: "/a.b/c.d" gives "c.d". When nothing follows it the
// result is "Drive", even for "/a/b/", and without a separator it is empty.
INSTANTIATE_TEST_SUITE_P(Paths, GetFolderNameTest,
                         ::testing::Values(FolderNameCase{"/", "Drive"},
                                           FolderNameCase{"C:/", "Drive"},
                                           FolderNameCase{"/a/b", "b"},
                                           FolderNameCase{"/a", "a"},
                                           FolderNameCase{"/data/写真 2024", "写真 2024"},
                                           FolderNameCase{"/a.b/c.d", "c.d"},
                                           FolderNameCase{"/a/b/", "Drive"},
                                           FolderNameCase{"noseparator", ""},
                                           FolderNameCase{"", ""}));

} // namespace
} // namespace nerika
