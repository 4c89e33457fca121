// The attribute switch panel of the main window: the two switches of a row
// and the keep box "元の属性をできるだけ保持する", and the masks that a change
// run computes from the switches.
#include <QPushButton>
#include <QTest>

#include "main_window/AttributeSwitchPanel.h"
#include "main_window/Form1Fixture.h"
#include "support/MessageBoxWatcher.h"
#include "support/CaseName.h"

namespace nerika::test {
namespace {

// Puts the rows of the attribute panel into known states, clicks one switch or the keep box, and
// compares the resulting rows, refresh count and masks with tables. A row has two switches and so
// one of three states: left alone, set or cleared. The Switches fixture turns that state into
// check boxes and back, and the parameterized suites build on it. The mask tests go one step
// further and press the change button, since the masks are read after that press.
enum class Row { Leave, Set, Clear };

const char* nameOf(Row row)
{
    switch (row) {
    case Row::Leave: return "Leave";
    case Row::Set: return "Set";
    case Row::Clear: return "Clear";
    }
    return "?";
}

enum class Click { SetSwitch, ClearSwitch };

class Switches : public Form1Fixture {
protected:
    QCheckBox* setSwitch(int row) const { return ui().Check1[static_cast<std::size_t>(row)]; }
    // The panel keeps its eight switches in one array, set switches at 0 to 3 and clear switches
    // at 4 to 7. Row 2 therefore has its set switch at index 2 and its clear switch at index 6.
    QCheckBox* clearSwitch(int row) const { return ui().Check1[static_cast<std::size_t>(row + 4)]; }

    Row rowState(int row) const
    {
        const bool set = setSwitch(row)->isChecked();
        const bool clear = clearSwitch(row)->isChecked();
        // A row with both switches ticked is no valid state. The check records a failure but does
        // not stop, and such a row then reads as Set.
        EXPECT_FALSE(set && clear) << "row " << row << " has both switches ticked";
        return set ? Row::Set : clear ? Row::Clear : Row::Leave;
    }

    // Brings a row into a state with the keep box ticked, then sets the box.
    void prepareRow(int row, Row state, bool keepTicked)
    {
        // Leave exists only while the keep box is ticked, so the box goes on before the switches
        // are written. Unticking it afterwards would turn a Leave row into Clear, which is why the
        // table pairs no Leave row with an unticked box.
        ui().Check7->setChecked(true);
        setSwitch(row)->setChecked(state == Row::Set);
        clearSwitch(row)->setChecked(state == Row::Clear);
        ui().Check7->setChecked(keepTicked);
        // Confirms that the final change of the keep box left the wanted state standing. A failure
        // here returns from this helper, not from the test that called it.
        ASSERT_EQ(rowState(row), state);
    }
};

struct RowCase {
    bool keepTicked;
    Row before;
    Click click;
    Row after;
};

void PrintTo(const RowCase& c, std::ostream* out)
{
    *out << (c.keepTicked ? "keep ticked, " : "keep unticked, ") << nameOf(c.before)
         << (c.click == Click::SetSwitch ? ", click set -> " : ", click clear -> ") << nameOf(c.after);
}

class SwitchRows : public Switches, public ::testing::WithParamInterface<std::tuple<RowCase, int>> {};

TEST_P(SwitchRows, AClickLeavesTheRowAsTheTableSaysAndTouchesNoOtherRow)
{
    const RowCase& c = std::get<0>(GetParam());
    const int row = std::get<1>(GetParam());
    openTree({"a.txt"});
    // The three other rows start as Clear, a state that is valid with the keep box either way, so
    // any change seen in them later comes from the click.
    for (int other = 0; other < 4; ++other)
        prepareRow(other, other == row ? c.before : Row::Clear, c.keepTicked);
    // Recording starts after the setup, so the zero refreshes expected below concern the click
    // alone.
    startRecording();

    QTest::mouseClick(c.click == Click::SetSwitch ? setSwitch(row) : clearSwitch(row), Qt::LeftButton);

    EXPECT_EQ(rowState(row), c.after) << nameOf(rowState(row));
    for (int other = 0; other < 4; ++other) {
        if (other != row) {
            EXPECT_EQ(rowState(other), Row::Clear);
        }
    }
    EXPECT_EQ(refreshCount(), 0);
    // A click on a row must leave the keep setting as it was prepared.
    EXPECT_EQ(form->attributeChange().keep, c.keepTicked);
}

// Ten table lines times four rows give 40 tests. The ticked box has six lines, three states by two
// clicks; the unticked box has four, because Leave does not occur there.
INSTANTIATE_TEST_SUITE_P(
    Tables, SwitchRows,
    ::testing::Combine(::testing::Values(
                           // Keep box ticked: a row may also be left alone.
                           RowCase{true, Row::Leave, Click::SetSwitch, Row::Set},
                           RowCase{true, Row::Leave, Click::ClearSwitch, Row::Clear},
                           RowCase{true, Row::Set, Click::SetSwitch, Row::Leave},
                           RowCase{true, Row::Set, Click::ClearSwitch, Row::Clear},
                           RowCase{true, Row::Clear, Click::SetSwitch, Row::Set},
                           RowCase{true, Row::Clear, Click::ClearSwitch, Row::Leave},
                           // Keep box unticked: every click turns the row over.
                           RowCase{false, Row::Set, Click::SetSwitch, Row::Clear},
                           RowCase{false, Row::Set, Click::ClearSwitch, Row::Clear},
                           RowCase{false, Row::Clear, Click::SetSwitch, Row::Set},
                           RowCase{false, Row::Clear, Click::ClearSwitch, Row::Set}),
                       ::testing::Range(0, 4)),
    [](const ::testing::TestParamInfo<std::tuple<RowCase, int>>& p) {
        const RowCase& c = std::get<0>(p.param);
        // Builds names such as KeepLeaveClickSetRow0. The row number is needed, as each table line
        // runs once per row and test names must be unique.
        return std::string(c.keepTicked ? "Keep" : "NoKeep") + nameOf(c.before)
            + (c.click == Click::SetSwitch ? "ClickSet" : "ClickClear") + "Row" + std::to_string(std::get<1>(p.param));
    });

// Starts with one Set row, one Clear row and two Leave rows, so both outcomes of unticking show:
// Set and Clear stay, Leave becomes Clear. The second click shows that the lost Leave state does
// not come back.
TEST_F(Switches, UntickingTheKeepBoxMakesEveryRowSetOrClearAndTickingItChangesNone)
{
    openTree({"a.txt"});
    prepareRow(0, Row::Set, true);
    prepareRow(1, Row::Leave, true);
    prepareRow(2, Row::Clear, true);
    prepareRow(3, Row::Leave, true);
    startRecording();

    QTest::mouseClick(ui().Check7, Qt::LeftButton);
    EXPECT_FALSE(form->attributeChange().keep);
    EXPECT_EQ(rowState(0), Row::Set);
    EXPECT_EQ(rowState(1), Row::Clear);
    EXPECT_EQ(rowState(2), Row::Clear);
    EXPECT_EQ(rowState(3), Row::Clear);
    // Unlike a click on a row's switch, each click on the keep box refreshes the file list once.
    EXPECT_EQ(refreshCount(), 1);

    QTest::mouseClick(ui().Check7, Qt::LeftButton);
    EXPECT_TRUE(form->attributeChange().keep);
    EXPECT_EQ(rowState(0), Row::Set);
    EXPECT_EQ(rowState(1), Row::Clear);
    EXPECT_EQ(rowState(2), Row::Clear);
    EXPECT_EQ(rowState(3), Row::Clear);
    EXPECT_EQ(refreshCount(), 2);
}

TEST_F(Switches, TheKeepBoxsRefreshSelectsEveryEntryAgainInWholeTreeScope)
{
    openTree({"a.txt", "b.txt", "c.txt"});
    ui().Check5->click();
    ui().Check7->click();
    EXPECT_EQ(form->fileListCount(), 3);
    EXPECT_TRUE(everyEntrySelected());
}

TEST_F(Switches, AnIndexOutsideThePanelChangesNothing)
{
    prepareRow(0, Row::Set, false);
    const std::array<int, 8> before = ui().Frame1->switchValues();
    // The first four values are the set switches and the last four the clear switches: row 0 is
    // set, and rows 1 to 3 became Clear when the keep box was unticked.
    ASSERT_EQ(before, (std::array<int, 8>{1, 0, 0, 0, 0, 1, 1, 1}));
    for (int index : {-1, 8, 32767}) {
        // The handler is called directly, because a click on a real switch could not deliver an
        // index outside 0 to 7. The values -1 and 8 lie just beyond the two ends.
        ui().Frame1->Check1_Click(index);
        EXPECT_EQ(ui().Frame1->switchValues(), before);
    }
}

// Each row stands for one bit: row 0 is 1, row 1 is 2, row 2 is 32 and row 3 is 4.
struct MaskCase {
    const char* name;
    std::vector<int> ticked; // switch indices, ticked in this order with the keep box ticked
    std::uint32_t OnMask;
    std::uint32_t OffMask;
};

void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name; }

// The change button computes the masks first; with nothing selected the run
// then ends at "ファイルが選択されていません！".
void pressChangeButton(const Form1Controls& controls)
{
    // The watcher has to exist before the click, as the message box comes up while the click is
    // being handled.
    MessageBoxWatcher boxes;
    QTest::mouseClick(controls.Command1, Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("ファイルが選択されていません！"));
}

class AttributeMasksFromSwitches : public Switches, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(AttributeMasksFromSwitches, AreTheSumsOfTheRowsBits)
{
    // No tree is opened and nothing is selected, so the press below ends at the message that
    // pressChangeButton expects. The order of the clicks matters where two of them fall in one
    // row.
    for (int index : GetParam().ticked)
        ui().Check1[static_cast<std::size_t>(index)]->click();
    pressChangeButton(ui());
    EXPECT_EQ(form->attributeChange().set, GetParam().OnMask);
    EXPECT_EQ(form->attributeChange().clear, GetParam().OffMask);
}

// Indices {2, 7} tick the set switch of row 2 and the clear switch of row 3, giving 32 and 4. All
// four rows together give 1 + 2 + 32 + 4 = 39. With {7, 3} both clicks fall in row 3, and the
// second removes the first, so the clear mask is 0.
INSTANTIATE_TEST_SUITE_P(
    Switches, AttributeMasksFromSwitches,
    ::testing::Values(MaskCase{"NoneTicked", {}, 0, 0}, MaskCase{"SetArchiveClearSystem", {2, 7}, 32, 4},
                      MaskCase{"SetAll", {0, 1, 2, 3}, 39, 0}, MaskCase{"ClearAll", {4, 5, 6, 7}, 0, 39},
                      MaskCase{"SetReadOnlyClearHidden", {0, 5}, 1, 2},
                      // The later click wins the row.
                      MaskCase{"ClearThenSetSystem", {7, 3}, 4, 0}),
    test::CaseName());

// Presses the button twice with row 0 turned from set to clear between. Masks that were added up
// over runs would keep the 1 in the set mask; it must fall to 0 while the clear mask becomes 1.
TEST_F(Switches, MasksAreComputedAfreshFromTheSwitchesAsTheyStand)
{
    ui().Check1[0]->click();
    pressChangeButton(ui());
    ASSERT_EQ(form->attributeChange().set, 1u);
    ui().Check1[4]->click(); // unticks the set switch of the row
    pressChangeButton(ui());
    EXPECT_EQ(form->attributeChange().set, 0u);
    EXPECT_EQ(form->attributeChange().clear, 1u);
}

} // namespace
} // namespace nerika::test
