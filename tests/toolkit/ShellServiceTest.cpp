#include "toolkit/ShellService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScopedUserFolders.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::ScopedUserFolders;
using test::TempTree;

TEST(ShellServiceTest, UnknownKeysGiveNoFolder)
{
    const ShellService shell;
    for (const char* key : {"", "Programs", "my documents", "Desktop ", " Desktop", "Desk", "mydocument"})
        EXPECT_EQ(shell.specialfolders(key), "") << "key '" << key << "'";
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

struct KeyCase {
    const char* key;
    const char* expectedRelative; // below the test's home folder
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.key; }

std::string keyCaseName(const ::testing::TestParamInfo<KeyCase>& param)
{
    return std::string(param.param.key) + "_" + std::to_string(param.index);
}

class ShellServiceKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The XDG user folders decide; keys match without regard to case, and the
// path comes back in folder-list form even when the entry ends in "/".
TEST_P(ShellServiceKeyTest, FollowsTheUserFoldersOfTheDesktop)
{
    const TempTree home;
    ScopedUserFolders folders(home.root());
    folders.writeUserDirs("$HOME/デスクトップ", "$HOME/文書/");
    home.addFolder("デスクトップ");
    home.addFolder("文書");

    EXPECT_EQ(ShellService().specialfolders(GetParam().key), home.path(GetParam().expectedRelative));
}

INSTANTIATE_TEST_SUITE_P(Keys, ShellServiceKeyTest,
    ::testing::Values(KeyCase{"Desktop", "デスクトップ"}, KeyCase{"desktop", "デスクトップ"},
                      KeyCase{"DESKTOP", "デスクトップ"}, KeyCase{"mydocuments", "文書"},
                      KeyCase{"MyDocuments", "文書"}, KeyCase{"MYDOCUMENTS", "文書"}),
    keyCaseName);

TEST(ShellServiceTest, WithoutUserFoldersFileFallsBackToTheHomeFolder)
{
    const TempTree home;
    ScopedUserFolders folders(home.root());

    const ShellService shell;
    EXPECT_EQ(shell.specialfolders("Desktop"), home.path("Desktop"));
    EXPECT_EQ(shell.specialfolders("mydocuments"), home.path("Documents"));
}

// The lookup only names the folder; whether it can be shown is the caller's test.
TEST(ShellServiceTest, NamesAFolderThatDoesNotExist)
{
    const TempTree home;
    ScopedUserFolders folders(home.root());
    folders.writeUserDirs("$HOME/gone", "");

    EXPECT_EQ(ShellService().specialfolders("Desktop"), home.path("gone"));
}

#endif

} // namespace
} // namespace nerika
