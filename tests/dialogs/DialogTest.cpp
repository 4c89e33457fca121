/*
 * Drives the dialog that lists the files and asks for confirmation, and checks its answer, list,
 * scroll width, count label and layout. The answer is read from DialogCancelled rather than from
 * what exec() returns; it is no part of the fixture, so a test that reads it sets it before the
 * show. Modal tests queue their steps on a ModalAnswerer before exec(), which does not return
 * until the dialog has ended. The other tests call show() and let the events run. The
 * parameterised fixtures derive from DialogTest, so each row gets a new dialog.
 */
#include "dialogs/Dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <ostream>
#include <string>
#include <vector>

#include "toolkit/Twips.h"
#include "support/CaseName.h"
#include "support/ModalAnswerer.h"
#include "support/NamedChild.h"

namespace nerika {
namespace {

using test::ModalAnswerer;

class DialogTest : public ::testing::Test {
protected:
    template <typename Widget>
    Widget* child(const char* objectName) const
    {
        return test::namedChild<Widget>(&dialog, QString::fromLatin1(objectName));
    }

    QListView* list() const { return child<QListView>("List1"); }

    // Shows the dialog without waiting and gives its list the focus.
    void focusList()
    {
        dialog.show();
        // hasFocus() is true only for a widget in the active window, so the dialog has to be
        // active before the list's focus can be checked.
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        list()->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(list()->hasFocus());
    }

    Dialog dialog;
};

enum class Action { PressOk, PressCancel, CloseBox, Escape, EnterOnOk, EnterOnCancel };

struct AnswerCase {
    const char* name;
    bool cancelledBefore; // what the caller set before the show
    Action action;
    // Expected once exec() has returned. It equals cancelledBefore where the way of closing leaves
    // the caller's value alone.
    bool cancelledAfter;

    // GoogleTest finds this friend through the argument's type and prints the row's name instead
    // of the bytes of the struct.
    friend void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the one from DialogTest.
class DialogAnswerTest : public DialogTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DialogAnswerTest, EndsTheModalShowWithTheAnswerInDialogCancelled)
{
    const AnswerCase& c = GetParam();
    const std::vector<std::string> paths = {"/data/a.txt", "/data/b.txt"};
    dialog.setEntries(PathArray(paths.begin(), paths.end()));
    dialog.setCountCaption(QStringLiteral(" 2"));
    DialogCancelled = c.cancelledBefore;
    ModalAnswerer answerer;
    // The step runs while exec() below is still on the stack, and the parameter outlives the test
    // body, so capturing c by reference holds.
    answerer.then([&c](QWidget* window) {
        switch (c.action) {
        case Action::PressOk:
            test::clickButton(window, QStringLiteral("OKButton"));
            break;
        case Action::PressCancel:
            test::clickButton(window, QStringLiteral("CancelButton"));
            break;
        case Action::CloseBox:
            window->close();
            break;
        case Action::Escape:
            QTest::keyClick(window, Qt::Key_Escape);
            break;
        case Action::EnterOnOk:
        case Action::EnterOnCancel: {
            // Tabbed to, as a keyboard user gets there.
            auto* button = test::namedChild<QPushButton>(
                window, c.action == Action::EnterOnOk ? QStringLiteral("OKButton") : QStringLiteral("CancelButton"));
            button->setFocus(Qt::TabFocusReason);
            // The two rows divide the keys between them: Return goes to OK, the keypad's Enter to
            // Cancel.
            QTest::keyClick(button, c.action == Action::EnterOnOk ? Qt::Key_Return : Qt::Key_Enter);
            break;
        }
        }
    });

    dialog.exec();

    EXPECT_EQ(DialogCancelled, c.cancelledAfter);
    // A step left over would mean that the dialog ended before the row's action was played.
    EXPECT_EQ(answerer.stepsLeft(), 0);
    // Hidden, not gone: the next show finds the same list.
    EXPECT_FALSE(dialog.isVisible());
    // The brackets round the QStringList are needed: the macro would otherwise split its argument
    // at the comma inside the braces.
    EXPECT_EQ(dialog.entries(), (QStringList{QStringLiteral("/data/a.txt"), QStringLiteral("/data/b.txt")}));
    EXPECT_EQ(dialog.countCaption(), QStringLiteral(" 2"));
}

// The starting value is what gives a row its force. Ok goes from true to false, so OK must write
// the answer; CancelAfterAnEarlierOk goes from false to true, so Cancel must write it too.
// CloseBox stays true, which alone could not tell a close box that writes true from one that
// writes nothing; CloseBoxLeavesTheCallersValue, which stays false, settles it.
INSTANTIATE_TEST_SUITE_P(Answers, DialogAnswerTest,
                         ::testing::Values(AnswerCase{"Ok", true, Action::PressOk, false},
                                           AnswerCase{"Cancel", true, Action::PressCancel, true},
                                           AnswerCase{"CancelAfterAnEarlierOk", false, Action::PressCancel, true},
                                           AnswerCase{"CloseBox", true, Action::CloseBox, true},
                                           AnswerCase{"CloseBoxLeavesTheCallersValue", false, Action::CloseBox, false},
                                           AnswerCase{"Escape", true, Action::Escape, true},
                                           AnswerCase{"EnterOnOk", true, Action::EnterOnOk, false},
                                           AnswerCase{"EnterOnCancel", false, Action::EnterOnCancel, true}),
                         test::CaseName());

TEST_F(DialogTest, EnterInTheListPressesNeitherButton)
{
    dialog.setEntries(PathArray{"/data/a.txt"});
    DialogCancelled = true;
    // Starts false, so the test also fails if the second step never runs.
    bool stillOpenAfterEnter = false;
    ModalAnswerer answerer;
    answerer
        .then([](QWidget* window) {
            auto* list1 = window->findChild<QListView*>(QStringLiteral("List1"));
            list1->setFocus();
            QTest::keyClick(list1, Qt::Key_Return);
            QTest::keyClick(list1, Qt::Key_Enter);
        })
        .then([&stillOpenAfterEnter](QWidget* window) {
            // Looked at in a step of its own, after both keys, and before Cancel hides the dialog
            // in any case.
            stillOpenAfterEnter = window->isVisible();
            test::clickButton(window, QStringLiteral("CancelButton"));
        });

    dialog.exec();

    EXPECT_TRUE(stillOpenAfterEnter);
    EXPECT_TRUE(DialogCancelled);
}

struct ExtentCase {
    const char* name;
    // Counted without the leading slash: 4 gives "/wwww", five characters.
    int pathLength; // characters

    friend void PrintTo(const ExtentCase& c, std::ostream* out) { *out << c.name; }
};

class DialogExtentTest : public DialogTest, public ::testing::WithParamInterface<ExtentCase> {};

// The list scrolls sideways over 1200 pixels once it has had the focus (the
// first show gives it the focus), whatever its paths' lengths: a shorter path gets room to spare, a longer
// one is cut at 1200 pixels.
TEST_P(DialogExtentTest, ListScrollsOverTwelveHundredPixelsAfterItGetsTheFocus)
{
    const std::string path = "/" + std::string(static_cast<std::size_t>(GetParam().pathLength), 'w');
    dialog.setEntries(PathArray{path, "/short"});
    // Filling the list sets no extent by itself, so the 1200 found below comes from the show and
    // the focus.
    EXPECT_EQ(dialog.horizontalExtent(), 0);

    focusList();

    EXPECT_EQ(dialog.horizontalExtent(), 1200);
    const int viewportWidth = list()->viewport()->width();
    // The scroll bar counts the pixels pushed out on the left. With a viewport 300 wide its
    // maximum is 900; a row scrolled there begins at -900 and its right() is 299, hence the + 1 in
    // the check further down.
    EXPECT_EQ(list()->horizontalScrollBar()->maximum(), 1200 - viewportWidth);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(list()->visualRect(list()->model()->index(row, 0)).width(), 1200) << "row " << row;

    // Scrolled to the end, the list shows the last of the 1200 pixels.
    list()->horizontalScrollBar()->setValue(list()->horizontalScrollBar()->maximum());
    const QRect scrolled = list()->visualRect(list()->model()->index(0, 0));
    EXPECT_EQ(scrolled.right() + 1, viewportWidth);

    // Refilled for the next run, the list keeps its extent.
    dialog.setEntries(PathArray{"/x"});
    QApplication::processEvents();
    EXPECT_EQ(list()->visualRect(list()->model()->index(0, 0)).width(), 1200);
}

// PastTheExtent needs a w to be more than 2 pixels wide: 600 of them then pass 1200.
INSTANTIATE_TEST_SUITE_P(Paths, DialogExtentTest,
                         ::testing::Values(ExtentCase{"Short", 4}, ExtentCase{"PastTheList", 120},
                                           ExtentCase{"PastTheExtent", 600}),
                         test::CaseName());

TEST_F(DialogTest, HoldsAHundredThousandAndOneEntriesAndRefillsFromScratch)
{
    std::vector<std::string> paths;
    // Counts from 0 to 100000, so the last row's index and the number in its name are both 100000,
    // one less than the count.
    for (int i = 0; i < 100001; ++i)
        paths.push_back("/data/file" + std::to_string(i) + ".txt");

    dialog.setEntries(PathArray(paths.begin(), paths.end()));
    dialog.show();
    QApplication::processEvents();

    ASSERT_EQ(dialog.entryCount(), 100001);
    EXPECT_EQ(list()->model()->rowCount(), 100001);
    EXPECT_EQ(dialog.entries().front(), QStringLiteral("/data/file0.txt"));
    EXPECT_EQ(dialog.entries().back(), QStringLiteral("/data/file100000.txt"));
    list()->scrollToBottom();
    QApplication::processEvents();
    // Intersecting is enough: a row may be wider than the viewport and need not lie wholly inside
    // it.
    EXPECT_TRUE(list()->viewport()->rect().intersects(list()->visualRect(list()->model()->index(100000, 0))));

    // The second filling replaces the first: one entry remains, not 100002.
    dialog.setEntries(PathArray{"/data/only.txt"});
    EXPECT_EQ(dialog.entries(), QStringList{QStringLiteral("/data/only.txt")});
    dialog.clearEntries();
    EXPECT_EQ(dialog.entryCount(), 0);
}

// The count as the change run writes it, drawn in the dialog's own font: every
// digit fits the label, which stays inside the dialog and clear of OK.
class DialogCountTest : public DialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(DialogCountTest, CountShowsEveryDigitInTheDialogsFont)
{
    const QString caption = QStringLiteral(" %1").arg(GetParam());
    dialog.setCountCaption(caption);
    dialog.show();
    QApplication::processEvents();

    auto* label = child<QLabel>("Label2");
    // The label's least size: 495 twips are 33 pixels at 96 dpi (495 / 15). The label may be wider
    // to hold a long number, but not narrower.
    const QRect laidOut(label->pos(), QSize(twipsToPixels(495, layoutDpi(&dialog)), label->height()));
    EXPECT_EQ(label->text(), caption);
    EXPECT_EQ(label->font(), dialog.font());
    EXPECT_EQ(label->geometry().topLeft(), laidOut.topLeft());
    EXPECT_GE(label->width(), laidOut.width());
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(caption), label->contentsRect().width())
        << caption.toStdString() << " in " << label->width() << " px";
    EXPECT_TRUE(dialog.rect().contains(label->geometry()));
    EXPECT_LE(label->geometry().right(), child<QPushButton>("OKButton")->geometry().left());
}

// With the leading blank the captions run from 2 characters (" 9") to 8 (" 1000000").
INSTANTIATE_TEST_SUITE_P(Counts, DialogCountTest, ::testing::Values(9, 10000, 32700, 100000, 1000000));

TEST_F(DialogTest, ControlsStandInTheirPlacesInsideTheClientArea)
{
    const qreal dpi = layoutDpi(&dialog);
    EXPECT_EQ(dialog.size(), QSize(twipsToPixels(7890, dpi), twipsToPixels(3630, dpi)));
    // The check in twips above holds at any dpi. The pixel size below holds at 96 alone, where
    // 7890 / 15 = 526 and 3630 / 15 = 242, so another dpi stops the test here.
    ASSERT_EQ(dpi, 96.0) << "the widget tests expect Qt's offscreen screen at 96 dpi";
    EXPECT_EQ(dialog.size(), QSize(526, 242));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("属性変換ファイルの一覧と確認"));
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // The mask strips the hints and leaves the window type. Qt::Dialog contains the bit of
    // Qt::Window, so the whole type is compared, not one bit.
    EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);

    struct Placed {
        const char* name;
        QString text;
    };
    const std::vector<Placed> controls = {{"List1", {}},
                                          {"Label1", QStringLiteral("ファイル数：")},
                                          {"Label2", QStringLiteral("0")},
                                          {"Label3", QStringLiteral("*要確認：リストのファイルすべてが変更対象です！")},
                                          {"OKButton", QStringLiteral("OK")},
                                          {"CancelButton", QStringLiteral("ｷｬﾝｾﾙ")}};
    for (const Placed& placed : controls) {
        auto* widget = child<QWidget>(placed.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(dialog.rect().contains(widget->geometry())) << placed.name;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), placed.text) << placed.name;
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), placed.text) << placed.name;
            // A default button would take the Enter pressed in the list, which
            // EnterInTheListPressesNeitherButton rules out.
            EXPECT_FALSE(button->isDefault()) << placed.name;
        }
    }
    auto* warning = child<QLabel>("Label3");
    EXPECT_TRUE(warning->font().bold());
    EXPECT_DOUBLE_EQ(warning->font().pointSizeF(), 9.75);
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(list()->selectionMode(), QAbstractItemView::SingleSelection);
}

} // namespace
} // namespace nerika
