// Names as the main window shows them: whole, and escaped where they hold
// what would show cut short or as boxes, as the command line escapes them.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QListView>
#include <QScrollBar>

#include <string>

#include "main_window/Form1Fixture.h"
#include "toolkit/DirListBox.h"
#include "toolkit/NativeString.h"
#include "support/CaseName.h"

namespace nerika {
namespace {

struct NameCase {
    const char* name;
    std::string file;
    QString shown;
};

class Form1NamesTest : public test::Form1Fixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Form1NamesTest, TheFileListShowsTheNameEscapedAsTheCommandLineDoes)
{
    const NameCase& c = GetParam();
    openTree({c.file});
    ASSERT_EQ(form->fileListCount(), 1);
    EXPECT_EQ(ui().List1Model->index(0).data().toString(), c.shown);
    EXPECT_EQ(ui().List1Model->entry(0).name, c.file) << "the entry keeps the name's own bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Names, Form1NamesTest,
    ::testing::Values(NameCase{"Plain", "日本語.txt", QStringLiteral("日本語.txt")},
                      NameCase{"LineBreak", "a\nb.txt", QStringLiteral("a\\nb.txt")},
                      NameCase{"Escape", "e\x1b[31m.txt", QStringLiteral("e\\033[31m.txt")},
                      NameCase{"NotUtf8", "bad\xff.txt", QStringLiteral("bad\\377.txt")},
                      NameCase{"Backslash", "a\\b.txt", QStringLiteral("a\\\\b.txt")}),
    test::CaseName());

// A folder nine levels down keeps its whole name in the folder list: its entry
// is as wide as its indentation and name, the list scrolls sideways to it, and
// its tooltip is its full path.
TEST_F(Form1NamesTest, DeepFolderNamesAreShownWhole)
{
    std::string deep = "level1/level2/level3/level4/level5/level6/level7/level8/a-rather-long-folder-name";
    tree.addFolder(deep + "/inside");
    ASSERT_TRUE(ui().Dir1->setPath(tree.path(deep)));
    DirListBox* list = ui().Dir1;
    const int row = list->openFolderRow();
    const QRect entry = list->visualItemRect(list->item(row));
    const int nameWidth = QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("a-rather-long-folder-name"));
    EXPECT_GE(entry.width(), list->entryLevel(row) * 8 + nameWidth);
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0) << "the list does not scroll sideways to the name";
    EXPECT_EQ(list->item(row)->toolTip(), fromNative(tree.path(deep)));
    EXPECT_EQ(list->item(row + 1)->toolTip(), fromNative(tree.path(deep + "/inside")));
}

} // namespace
} // namespace nerika
