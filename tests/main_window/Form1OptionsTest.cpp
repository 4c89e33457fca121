// The filter, scope and copy-mode options of the main window: what each
// handler writes, which handlers it raises in turn, and how often the list is
// rebuilt on the way.
#include <QPalette>
#include <QTest>

#include "main_window/AttributeSwitchPanel.h"
#include "main_window/Form1Fixture.h"
#include "support/CaseName.h"

namespace nerika::test {
namespace {

using Options = Form1Fixture;

// Two names differ from the filter texts only in case, README has no extension and d.tar.gz has an
// inner dot. The file sub/e.txt never shows in the root's list and serves the test that changes
// folder.
const std::vector<std::string> SampleFiles{"a.txt", "b.TXT", "c.bmp", "d.tar.gz", "README", "sub/e.txt"};

// ---------------------------------------------------------------- Combo1

struct ExtensionCase {
    const char* name;
    QString input;      // put into the edit field at once, as a paste does
    // One for the inserted text plus one for each leading dot taken off: "..txt" gives 1 + 2 = 3.
    int refreshes;      // RefreshFileList runs
    QString finalText;  // the combo box's text afterwards
    std::vector<std::string> listed;
};

// GoogleTest calls this to print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ExtensionCase& c, std::ostream* out) { *out << c.name; }

class ExtensionBox : public Form1Fixture, public ::testing::WithParamInterface<ExtensionCase> {};

// Taking a dot off changes the box's text, which raises the change handler again from inside
// itself. Each nested run brings its own refresh, so the count shows how many dots went.
TEST_P(ExtensionBox, LeadingDotsGoOneRefreshAtATimeAndTheFilterKeepsTheRest)
{
    const ExtensionCase& c = GetParam();
    openTree(SampleFiles);
    // Inserting through the line edit makes a single text change. Typed key by key, ".txt" would
    // cost five refreshes instead of two.
    ui().Combo1->lineEdit()->insert(c.input);

    EXPECT_EQ(refreshCount(), c.refreshes);
    EXPECT_EQ(ui().Combo1->currentText(), c.finalText);
    EXPECT_EQ(form->extensionFilter(), c.finalText.toStdString());
    EXPECT_EQ(listedNames(), c.listed);
    // Every refresh after the first dot's has seen the text without that dot.
    ASSERT_FALSE(refreshes.empty());
    EXPECT_EQ(refreshes.back().ExtensionFilter, c.finalText.toStdString());
}

// Extensions match without regard to case, while the filter keeps the case as typed. An empty
// filter lets README through as well. The empty lists show that "tar.gz" does not match d.tar.gz,
// and that neither blanks nor a trailing dot are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExtensionBox,
    ::testing::Values(
        ExtensionCase{"OneDot", QStringLiteral(".txt"), 2, QStringLiteral("txt"), {"a.txt", "b.TXT"}},
        ExtensionCase{"TwoDots", QStringLiteral("..txt"), 3, QStringLiteral("txt"), {"a.txt", "b.TXT"}},
        ExtensionCase{"DotOnly", QStringLiteral("."), 2, QString(), {"README", "a.txt", "b.TXT", "c.bmp", "d.tar.gz"}},
        ExtensionCase{"NoDot", QStringLiteral("BMP"), 1, QStringLiteral("BMP"), {"c.bmp"}},
        ExtensionCase{"InnerDotStays", QStringLiteral("tar.gz"), 1, QStringLiteral("tar.gz"), {}},
        ExtensionCase{"BlanksStay", QStringLiteral(" txt"), 1, QStringLiteral(" txt"), {}},
        ExtensionCase{"TrailingDotStays", QStringLiteral(".txt."), 2, QStringLiteral("txt."), {}}),
    test::CaseName());

TEST_F(Options, TypingADotAndThenTheExtensionKeyByKeyRefreshesOnEveryChange)
{
    openTree(SampleFiles);
    ui().Combo1->setFocus();
    QTest::keyClicks(ui().Combo1->lineEdit(), QStringLiteral(".txt"));

    // The dot: its own refresh and the nested one for the emptied box; then
    // one per letter.
    EXPECT_EQ(refreshCount(), 5);
    EXPECT_EQ(ui().Combo1->currentText(), QStringLiteral("txt"));
    EXPECT_EQ(form->extensionFilter(), "txt");
    // Both refreshes caused by the dot already see an empty filter, so the dot itself never
    // reaches it. The first letter shows up in the third record.
    EXPECT_EQ(refreshes[0].ExtensionFilter, "");
    EXPECT_EQ(refreshes[1].ExtensionFilter, "");
    EXPECT_EQ(refreshes[2].ExtensionFilter, "t");
}

// Each press of Down changes the text and so refreshes once: "EXE", then "TXT", two in all.
TEST_F(Options, ChoosingAReadyMadeExtensionSetsTheFilterAtOnce)
{
    openTree(SampleFiles);
    ui().Combo1->setFocus();
    QTest::keyClick(ui().Combo1, Qt::Key_Down); // the first ready-made text, "EXE"
    QTest::keyClick(ui().Combo1, Qt::Key_Down); // "TXT"

    EXPECT_EQ(ui().Combo1->currentText(), QStringLiteral("TXT"));
    EXPECT_EQ(form->extensionFilter(), "TXT");
    EXPECT_EQ(refreshCount(), 2);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a.txt", "b.TXT"}));
    // The typed text is not added to the list, and nothing completes it.
    ui().Combo1->setEditText(QStringLiteral("t"));
    EXPECT_EQ(ui().Combo1->currentText(), QStringLiteral("t"));
    // Return is the key on which an editable QComboBox by default adds its text as a new item. The
    // count staying at six shows that this is switched off.
    QTest::keyClick(ui().Combo1->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(ui().Combo1->count(), 6);
}

// The second call leaves the text unchanged, so no change is signalled and the count stays at one.
TEST_F(Options, SettingTheSameTextAgainRaisesNothing)
{
    openTree(SampleFiles);
    ui().Combo1->setEditText(QStringLiteral("txt"));
    ui().Combo1->setEditText(QStringLiteral("txt"));
    EXPECT_EQ(refreshCount(), 1);
}

// ---------------------------------------------------------------- Check6

struct MaskCase {
    const char* name;
    // Clicked in the order given. AllFour goes backwards through the boxes, so the mask must not
    // depend on the order of clicks.
    std::vector<int> ticked; // Check6 indices
    // The bits do not follow the index order: boxes 0, 1, 2 and 3 stand for 1, 2, 32 and 4. Boxes
    // 0 and 2 give 1 + 32 = 33, and all four give 39.
    int mask;
};

void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name; }

class FilterBoxes : public Form1Fixture, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(FilterBoxes, MaskIsRebuiltFromAllFourBoxesOnEveryClick)
{
    openTree(SampleFiles);
    for (int index : GetParam().ticked)
        ui().Check6[static_cast<std::size_t>(index)]->click();
    EXPECT_EQ(form->filterMask(), GetParam().mask);
    // One refresh per click. The case without clicks also checks that the mask starts at 0.
    EXPECT_EQ(refreshCount(), static_cast<int>(GetParam().ticked.size()));
}

INSTANTIATE_TEST_SUITE_P(Boxes, FilterBoxes,
                         ::testing::Values(MaskCase{"None", {}, 0}, MaskCase{"ReadOnly", {0}, 1},
                                           MaskCase{"Hidden", {1}, 2}, MaskCase{"ArchiveOnly", {2}, 32},
                                           MaskCase{"SystemOnly", {3}, 4}, MaskCase{"ReadOnlyArchive", {0, 2}, 33},
                                           MaskCase{"AllFour", {3, 2, 1, 0}, 39}),
                         test::CaseName());

TEST_F(Options, UntickingAFilterBoxTakesOnlyItsBitAway)
{
    openTree(SampleFiles);
    for (QCheckBox* box : ui().Check6)
        box->click();
    // Box 2 carries 32, so 39 - 32 leaves 7. The refresh is the fifth, after the four from
    // ticking.
    ui().Check6[2]->click();
    EXPECT_EQ(form->filterMask(), 7);
    EXPECT_EQ(refreshCount(), 5);
}

// ---------------------------------------------------------------- Option1

TEST_F(Options, MatchModeFollowsTheSelectedButtonAndEverySelectionRefreshes)
{
    openTree(SampleFiles);
    ui().Option1[0]->click();
    EXPECT_TRUE(form->exactMatch());
    EXPECT_EQ(refreshCount(), 1);

    // A user's click on the button already selected.
    QTest::mouseClick(ui().Option1[0], Qt::LeftButton);
    EXPECT_TRUE(form->exactMatch());
    // A radio button that is already checked signals a click but no toggle, so this refresh has to
    // hang on the click. A handler tied to toggling would leave the count at 1.
    EXPECT_EQ(refreshCount(), 2);

    ui().Option1[1]->click();
    EXPECT_FALSE(form->exactMatch());
    EXPECT_TRUE(ui().Option1[1]->isChecked());
    EXPECT_FALSE(ui().Option1[0]->isChecked());
    // Selecting one button also deselects the other, yet the pair costs a single refresh.
    EXPECT_EQ(refreshCount(), 3);

    // From code, also when already selected.
    form->selectOption1(1);
    // Copy mode depends on this: it selects partial match even when that is already set, and the
    // refresh still happens.
    EXPECT_EQ(refreshCount(), 4);
    form->selectOption1(0);
    EXPECT_TRUE(form->exactMatch());
    EXPECT_EQ(refreshCount(), 5);
}

// ---------------------------------------------------------------- Check5 and List1

TEST_F(Options, WholeTreeScopeListsTheFolderItselfWithEveryEntrySelected)
{
    openTree(SampleFiles);
    ui().Check5->click();
    EXPECT_TRUE(form->includeSubfolders());
    EXPECT_EQ(refreshCount(), 1);
    // The scope flag does not add sub/e.txt to the list. Capitals sort before small letters, which
    // puts README first.
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"README", "a.txt", "b.TXT", "c.bmp", "d.tar.gz"}));
    EXPECT_TRUE(everyEntrySelected());
    EXPECT_EQ(form->selectedFilePaths(),
              (std::vector<std::string>{tree.path("README"), tree.path("a.txt"), tree.path("b.TXT"),
                                        tree.path("c.bmp"), tree.path("d.tar.gz")}));

    ui().Check5->click();
    EXPECT_FALSE(form->includeSubfolders());
    EXPECT_EQ(refreshCount(), 2);
    // The refresh on unticking leaves nothing selected; the full selection does not outlive the
    // scope.
    EXPECT_TRUE(selectedRows().empty());
}

TEST_F(Options, WholeTreeScopeLocksTheSelectionAgainstMouseAndKeyboard)
{
    openTree(SampleFiles);
    ui().Check5->click();
    QListView* list = ui().List1;
    const QModelIndex third = ui().List1Model->index(2);
    // The point is used again after the scope is released and the list refreshed. That works
    // because the same files are listed, so row 2 is still b.TXT at the same place.
    const QPoint onThird = list->visualRect(third).center();

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onThird);
    EXPECT_TRUE(everyEntrySelected());
    // In an unlocked list a Ctrl-click would take this one entry out of the selection. Down and
    // Ctrl+Space below try the same from the keyboard.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, onThird);
    EXPECT_TRUE(everyEntrySelected());
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(everyEntrySelected());
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(everyEntrySelected());
    // The lock does not rebuild the list.
    EXPECT_EQ(refreshCount(), 1);

    // Released: the user's selection stands.
    ui().Check5->click();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onThird);
    EXPECT_EQ(selectedRows(), std::vector<int>{2});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      list->visualRect(ui().List1Model->index(4)).center());
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(form->selectedFilePaths(),
              (std::vector<std::string>{tree.path("b.TXT"), tree.path("c.bmp"), tree.path("d.tar.gz")}));
}

TEST_F(Options, MoreEntriesThanASixteenBitIndexHoldAreListedAndSelected)
{
    constexpr int Count = 40000;
    // Starting at 100000 gives every number six digits, so name order equals number order and row
    // i holds f(100000 + i).
    for (int i = 0; i < Count; ++i)
        tree.addFile("f" + std::to_string(100000 + i));
    ASSERT_TRUE(ui().Dir1->setPath(tree.root()));
    startRecording();
    ui().Check5->click();

    ASSERT_EQ(form->fileListCount(), Count);
    EXPECT_TRUE(form->isFileListEntrySelected(0));
    // Rows 32767 and 32768 lie on either side of the largest signed 16-bit value, where a narrow
    // index would turn negative.
    EXPECT_TRUE(form->isFileListEntrySelected(32767));
    EXPECT_TRUE(form->isFileListEntrySelected(32768));
    EXPECT_TRUE(form->isFileListEntrySelected(Count - 1));
    const std::vector<std::string> paths = form->selectedFilePaths();
    ASSERT_EQ(paths.size(), static_cast<std::size_t>(Count));
    EXPECT_EQ(paths[32768], tree.path("f132768"));
    EXPECT_EQ(ui().List1Model->entry(Count - 1).name, "f139999");
}

// ---------------------------------------------------------------- Check2

void prepareCopyModeExample(const Form1Controls& ui)
{
    // Leaves exact match on, the mask at 1 + 32 = 33 and the extension at "txt", so that each step
    // of the copy mode cascade has something to change.
    ui.Option1[0]->click();
    ui.Check6[0]->click();
    ui.Check6[2]->click();
    ui.Combo1->setEditText(QStringLiteral("txt"));
}

TEST_F(Options, CopyModeOnRunsTheCascadeOfTheWholeTreeMatchModeAndFilterBoxes)
{
    openTree(SampleFiles);
    prepareCopyModeExample(ui());
    // Drops the refreshes made by the setup, leaving only those of the cascade.
    startRecording();

    ui().Check2->click();

    // The fields are whole tree, exact match, mask and extension. The mask falls from 33 to 32 to
    // 0 as boxes 0 and 2 are cleared in turn. Boxes 1 and 3 were not ticked and add no record, and
    // the extension is left alone.
    const std::vector<RefreshRecord> expected{
        {true, true, 33, "txt"},  // Check5 := 1
        {true, false, 33, "txt"}, // Option1(1) selected
        {true, false, 32, "txt"}, // Check6(0) := 0
        {true, false, 0, "txt"},  // Check6(2) := 0
    };
    EXPECT_EQ(refreshes, expected);
    EXPECT_TRUE(ui().Check5->isChecked());
    EXPECT_TRUE(ui().Option1[1]->isChecked());
    for (QCheckBox* box : ui().Check6)
        EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(ui().Combo1->currentText(), QStringLiteral("txt"));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a.txt", "b.TXT"}));
    EXPECT_TRUE(everyEntrySelected());
}

TEST_F(Options, CopyModeColoursFollowTheBoxAndLeaveTheRestAlone)
{
    openTree(SampleFiles);
    // If the two colours were equal, the comparisons below would pass without the colour ever
    // changing.
    ASSERT_NE(form->copyModeOffColour(), form->copyModeOnColour());
    // The palette is read anew at each call, since the colour changes between the checks.
    const auto checkText = [this] { return ui().Check2->palette().color(QPalette::WindowText); };
    const auto destinationText = [this] { return ui().Text1->palette().color(QPalette::Text); };
    EXPECT_EQ(checkText(), form->copyModeOffColour());
    EXPECT_EQ(destinationText(), form->copyModeOffColour());
    EXPECT_EQ(form->copyModeOffColour(), QApplication::palette().color(QPalette::Dark));
    EXPECT_EQ(form->copyModeOnColour(), QApplication::palette().color(QPalette::WindowText));
    ui().Text1->setText(QStringLiteral("/somewhere"));

    ui().Check2->click();
    EXPECT_EQ(checkText(), form->copyModeOnColour());
    EXPECT_EQ(destinationText(), form->copyModeOnColour());

    // Filters may change again while copy mode stays on.
    ui().Check6[1]->click();
    ui().Option1[0]->click();
    startRecording();

    ui().Check2->click();
    EXPECT_EQ(checkText(), form->copyModeOffColour());
    EXPECT_EQ(destinationText(), form->copyModeOffColour());
    // Leaving copy mode only changes the colours. It neither refreshes nor undoes anything: the
    // whole tree, the mask of 2 from box 1, exact match and the destination text all stay.
    EXPECT_EQ(refreshCount(), 0);
    EXPECT_TRUE(ui().Check5->isChecked());
    EXPECT_EQ(form->filterMask(), 2);
    EXPECT_TRUE(form->exactMatch());
    EXPECT_EQ(ui().Text1->text(), QStringLiteral("/somewhere"));
}

// Check5 is already ticked and no filter box is, so those steps change nothing and raise no
// refresh. Partial match is selected again regardless, which gives the single record.
TEST_F(Options, CopyModeOnOverTheDefaultsOnlyReselectsPartialMatch)
{
    openTree(SampleFiles);
    ui().Check5->click();
    startRecording();
    ui().Check2->click();
    EXPECT_EQ(refreshes, (std::vector<RefreshRecord>{{true, false, 0, ""}}));
}

TEST_F(Options, LeavingTheWholeTreeEndsCopyMode)
{
    openTree(SampleFiles);
    ui().Check2->click();
    startRecording();

    ui().Check5->click();
    EXPECT_FALSE(ui().Check2->isChecked());
    EXPECT_FALSE(form->includeSubfolders());
    EXPECT_EQ(ui().Check2->palette().color(QPalette::WindowText), form->copyModeOffColour());
    // Copy mode goes off as a result of Check5, and going off brings no refresh of its own, so
    // only the one from Check5 is recorded.
    EXPECT_EQ(refreshes, (std::vector<RefreshRecord>{{false, false, 0, ""}}));
}

TEST_F(Options, ChangingFolderEndsTheWholeTreeAndCopyMode)
{
    openTree(SampleFiles);
    ui().Check2->click();
    startRecording();

    // The move itself unticks Check5, which in turn ends copy mode as in the test above.
    ASSERT_TRUE(ui().Dir1->setPath(tree.path("sub")));
    EXPECT_FALSE(ui().Check5->isChecked());
    EXPECT_FALSE(ui().Check2->isChecked());
    // Check5's own refresh, then the folder's.
    EXPECT_EQ(refreshCount(), 2);
    EXPECT_EQ(listedNames(), std::vector<std::string>{"e.txt"});
}

} // namespace
} // namespace nerika::test
