// The main window from the keyboard: Tab goes through it from top left to
// bottom right, frame by frame; the control with the focus shows it; Enter
// presses the button that has the focus; Alt with the underlined letter
// presses a button or toggles a check box, wherever the focus is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "main_window/Form1Fixture.h"
#include "toolkit/AccessKeyCaption.h"
#include "toolkit/DriveListBox.h"
#include "support/CaseName.h"
#include "support/ModalAnswerer.h"
#include "support/ScopedUserFolders.h"

namespace nerika {
namespace {

using test::ModalAnswerer;
using test::ScopedUserFolders;

class Form1KeyboardTest : public test::Form1Fixture {
protected:
    void SetUp() override
    {
        Form1Fixture::SetUp();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // The control that has the focus, by its name (the extension box's edit
    // field counts as the box).
    static QString focusName()
    {
        QWidget* focused = QApplication::focusWidget();
        if (focused && !focused->objectName().isEmpty())
            return focused->objectName();
        if (focused && qobject_cast<QComboBox*>(focused->parentWidget()))
            return focused->parentWidget()->objectName();
        return focused ? QStringLiteral("<unnamed %1>").arg(QString::fromLatin1(focused->metaObject()->className()))
                       : QStringLiteral("<none>");
    }

    void focus(QWidget* widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
};

// The exclusive option buttons are one stop, as on Windows: Tab lands on one
// of them (the arrow keys move between them), so both count as "Option1".
const QStringList TabOrder{
    // "ファイル選択ウィンドウ", with the attribute filter and the extension box
    "Drive1", "Dir1", "List1", "Command2_0", "Command2_1", "Command2_2",
    "Check6_0", "Check6_2", "Check6_1", "Check6_3", "Option1", "Combo1",
    // "属性変更ウィンドウ"
    "Check5", "Check7", "Check1_0", "Check1_4", "Check1_1", "Check1_5", "Check1_2", "Check1_6", "Check1_3",
    "Check1_7", "Command1",
    // "*バージョン情報*", below it
    "Label3",
    // "ファイルコピーウィンドウ"
    "Check2", "Text1", "Command3"};

QString stopName(const QString& name)
{
    return name.startsWith(QStringLiteral("Option1_")) ? QStringLiteral("Option1") : name;
}

// How many pixels a user sees change: those whose colour moved by more than
// a faint shade.
int clearlyChangedPixels(const QImage& before, const QImage& after)
{
    if (before.size() != after.size())
        return before.width() * before.height();
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int distance = qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
            if (distance > 96)
                ++changed;
        }
    }
    return changed;
}

std::string joined(const QStringList& names)
{
    return names.join(QStringLiteral(", ")).toStdString();
}

TEST_F(Form1KeyboardTest, TabGoesFromTopLeftToBottomRightFrameByFrameAndRoundAgain)
{
    focus(ui().Drive1);
    QStringList visited{focusName()};
    for (int i = 0; i < TabOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(stopName(focusName()));
    }
    QStringList expected = TabOrder;
    expected.append(TabOrder.front());
    EXPECT_EQ(joined(visited), joined(expected));

    // Shift+Tab goes the same way back.
    QStringList back{focusName()};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.append(focusName());
    }
    EXPECT_EQ(joined(back), "Drive1, Command3, Text1, Check2");
}

// Going round with Tab, each control looks different once it has the focus,
// where the user looks: the folder list at its current entry.
// At least a short dotted line: a few pixels of a faint shade are not enough.
constexpr int MinimumFocusPixels = 12;

TEST_F(Form1KeyboardTest, ControlWithTheFocusShowsIt)
{
    // A folder of its own, so that the file list has entries for its focus
    // to show on (the window starts at "/", which may hold no files).
    openTree({"a.txt", "b.txt", "sub/c.txt"});
    focus(ui().Command3);
    for (const QString& stop : TabOrder) {
        QWidget* widget = stop == QStringLiteral("Option1") ? ui().Option1[1] : form->findChild<QWidget*>(stop);
        ASSERT_NE(widget, nullptr) << stop.toStdString();
        QRect where = widget->rect();
        if (widget == ui().Dir1)
            where = ui().Dir1->visualItemRect(ui().Dir1->currentItem()).translated(ui().Dir1->viewport()->pos());
        const QImage without = widget->grab(where).toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        if (stop == QStringLiteral("Option1"))
            widget = QApplication::focusWidget();
        ASSERT_TRUE(widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget())) << stop.toStdString();
        const QImage with = widget->grab(where).toImage();
        EXPECT_GE(clearlyChangedPixels(without, with), MinimumFocusPixels) << stop.toStdString() << " hardly shows the focus";
    }
}

enum class Pressed { ReLoad, Desktop, MyDocuments, ChangeRun, Chooser, Toggled };

// A window on a tree with the user's desktop and documents folders, whose
// modal windows are answered: what pressing each control does can be seen.
class Form1PressTest : public Form1KeyboardTest {
protected:
    void SetUp() override
    {
        Form1KeyboardTest::SetUp();
        folders = std::make_unique<ScopedUserFolders>(tree.root());
        folders->writeUserDirs("$HOME/desk", "$HOME/docs");
        tree.addFile("desk/on-desktop.txt");
        tree.addFile("docs/mine.txt");
        openTree({"shown/a.txt"});
        answerer.then([this](QWidget* window) {
            chooserTitle = window->windowTitle();
            window->close();
        });
    }

    void TearDown() override
    {
        EXPECT_EQ(answerer.unexpectedWindows(), 0);
        Form1KeyboardTest::TearDown();
        folders.reset();
    }

    // Waits for what `pressed` does (a box's click comes after a short
    // animation) and checks it; `box` is the box that was to toggle from
    // `wasChecked`.
    void expectPressed(Pressed pressed, const QAbstractButton* box = nullptr, bool wasChecked = false)
    {
        constexpr int Timeout = 2000;
        switch (pressed) {
        case Pressed::ReLoad:
            EXPECT_TRUE(QTest::qWaitFor([this] { return refreshCount() == 1; }, Timeout)) << refreshCount();
            break;
        case Pressed::Desktop:
            EXPECT_TRUE(QTest::qWaitFor([this] { return ui().Dir1->path() == tree.path("desk"); }, Timeout));
            break;
        case Pressed::MyDocuments:
            EXPECT_TRUE(QTest::qWaitFor([this] { return ui().Dir1->path() == tree.path("docs"); }, Timeout));
            break;
        case Pressed::ChangeRun:
            QTest::qWaitFor([this] { return !answerer.messageTexts().isEmpty(); }, Timeout);
            EXPECT_EQ(answerer.messageTexts(), QStringList{QStringLiteral("ファイルが選択されていません！")});
            break;
        case Pressed::Chooser:
            QTest::qWaitFor([this] { return !chooserTitle.isEmpty(); }, Timeout);
            EXPECT_EQ(chooserTitle, QStringLiteral("ファイルコピー先選択"));
            break;
        case Pressed::Toggled:
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked() != wasChecked; }, Timeout))
                << box->objectName().toStdString() << " stayed " << wasChecked;
            break;
        }
    }

    std::unique_ptr<ScopedUserFolders> folders;
    ModalAnswerer answerer;
    QString chooserTitle;
};

struct EnterCase {
    const char* name;
    const char* button;
    Qt::Key key;
    Pressed pressed;
};

class Form1EnterTest : public Form1PressTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(Form1EnterTest, EnterPressesTheButtonThatHasTheFocus)
{
    const EnterCase& c = GetParam();
    auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    focus(button);
    QTest::keyClick(button, c.key);
    expectPressed(c.pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Form1EnterTest,
    ::testing::Values(EnterCase{"ReLoadByReturn", "Command2_2", Qt::Key_Return, Pressed::ReLoad},
                      EnterCase{"ReLoadByKeypadEnter", "Command2_2", Qt::Key_Enter, Pressed::ReLoad},
                      EnterCase{"Desktop", "Command2_0", Qt::Key_Return, Pressed::Desktop},
                      EnterCase{"ChangeButton", "Command1", Qt::Key_Return, Pressed::ChangeRun},
                      EnterCase{"DestinationButton", "Command3", Qt::Key_Enter, Pressed::Chooser}),
    test::CaseName());

struct AccessKeyCase {
    const char* name;
    const char* control;
    Qt::Key key;
    const char16_t* shown; // the caption as drawn, the letter in "(R)" underlined
    Pressed pressed;
};

class Form1AccessKeyTest : public Form1PressTest, public ::testing::WithParamInterface<AccessKeyCase> {};

TEST_P(Form1AccessKeyTest, AltAndTheUnderlinedLetterPressesTheButtonOrTogglesTheBox)
{
    const AccessKeyCase& c = GetParam();
    auto* control = form->findChild<QAbstractButton*>(QString::fromLatin1(c.control));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(shownCaption(control->text()), QString::fromUtf16(c.shown));
    EXPECT_EQ(shownCaption(control->text()).at(accessKeyIndex(control->text())), QChar(c.key));
    // From a control of another frame: the key is the window's.
    focus(ui().List1);
    const bool wasChecked = control->isChecked();
    QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
    expectPressed(c.pressed, control, wasChecked);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Form1AccessKeyTest,
    ::testing::Values(
        AccessKeyCase{"Desktop", "Command2_0", Qt::Key_D, u"Desktop", Pressed::Desktop},
        AccessKeyCase{"MyDocuments", "Command2_1", Qt::Key_M, u"MyDocuments", Pressed::MyDocuments},
        AccessKeyCase{"ReLoad", "Command2_2", Qt::Key_L, u"ReLoad", Pressed::ReLoad},
        AccessKeyCase{"FilterReadOnly", "Check6_0", Qt::Key_O, u"読み取り専用(O)", Pressed::Toggled},
        AccessKeyCase{"FilterHidden", "Check6_1", Qt::Key_I, u"隠しファイル(I)", Pressed::Toggled},
        AccessKeyCase{"FilterArchive", "Check6_2", Qt::Key_V, u"アーカイブ(V)", Pressed::Toggled},
        AccessKeyCase{"FilterSystem", "Check6_3", Qt::Key_Y, u"システム(Y)", Pressed::Toggled},
        AccessKeyCase{"WholeTree", "Check5", Qt::Key_T, u"選択中のフォルダ以下のすべてのファイルを変更する(T)",
                      Pressed::Toggled},
        AccessKeyCase{"KeepOriginal", "Check7", Qt::Key_K, u"元の属性をできるだけ保持する(K)", Pressed::Toggled},
        AccessKeyCase{"SetReadOnly", "Check1_0", Qt::Key_R, u"読み取り専用(R)", Pressed::Toggled},
        AccessKeyCase{"SetHidden", "Check1_1", Qt::Key_H, u"隠しファイル(H)", Pressed::Toggled},
        AccessKeyCase{"SetArchive", "Check1_2", Qt::Key_A, u"アーカイブ(A)", Pressed::Toggled},
        AccessKeyCase{"SetSystem", "Check1_3", Qt::Key_S, u"システム(S)", Pressed::Toggled},
        AccessKeyCase{"ChangeButton", "Command1", Qt::Key_C, u"属性変更！(C)", Pressed::ChangeRun},
        AccessKeyCase{"CopyMode", "Check2", Qt::Key_W, u"属性変更ファイルを任意の場所にコピーして変更する。(W)",
                      Pressed::Toggled},
        AccessKeyCase{"DestinationButton", "Command3", Qt::Key_B, u"･･･(B)", Pressed::Chooser}),
    test::CaseName());

TEST_F(Form1KeyboardTest, EveryCaptionedButtonAndCheckBoxHasAnAccessKeyOfItsOwn)
{
    std::map<QKeySequence, QString> owners;
    QStringList without;
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        if (key.isEmpty()) {
            if (!button->text().isEmpty())
                without.append(button->objectName());
            continue;
        }
        const auto [at, added] = owners.emplace(key, button->objectName());
        EXPECT_TRUE(added) << key.toString().toStdString() << " is both " << at->second.toStdString() << " and "
                           << button->objectName().toStdString();
    }
    // The two match-mode buttons go without: in their 180 twips the
    // parentheses of "(E)" would be cut; Tab and the arrow keys reach them.
    without.sort();
    EXPECT_EQ(joined(without), "Option1_0, Option1_1");
    EXPECT_EQ(owners.size(), 16u);
}


} // namespace
} // namespace nerika
