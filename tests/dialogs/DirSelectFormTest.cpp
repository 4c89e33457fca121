/*
 * Runs the folder chooser on a real temporary tree and checks which folder OK hands on, which
 * endings hand on nothing, where a repeated show starts, how a drive change ends, and the layout.
 * The result travels by signal: showWith spies on destinationChosen, plays its steps through a
 * ModalAnswerer while exec() runs, and returns the paths received, an empty list if there were
 * none. press, key and openFolder build those steps. The fixture moves the working folder of the
 * whole process, so its destructor has to move it back.
 */
#include "dialogs/DirSelectForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Twips.h"
#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "platform/NativePath.h"
#include "toolkit/NativeString.h"
#include "support/ModalAnswerer.h"
#include "support/NamedChild.h"
#include "support/TempTree.h"

namespace fs = std::filesystem;

namespace nerika {
namespace {

using test::ModalAnswerer;

// The chooser opens at the current working folder, so each test makes a
// tree and works from inside it.
class DirSelectFormTest : public ::testing::Test {
protected:
    DirSelectFormTest()
    {
        tree.addFolder("start/inner");
        tree.addFolder("other");
        m_previous = fs::current_path();
        fs::current_path(tree.path("start"));
        // Built last, once the working folder is start, because that is where its first show
        // opens.
        form = std::make_unique<DirSelectForm>();
    }

    // This body runs before the members are destroyed, so the form is gone and the process has
    // left the tree when the tree's own destructor runs.
    ~DirSelectFormTest() override
    {
        form.reset();
        fs::current_path(m_previous);
    }

    QPushButton* button(int index) const
    {
        return test::namedChild<QPushButton>(form.get(), QStringLiteral("Command1_%1").arg(index));
    }

    // Shows the chooser modally, runs `steps` in it, and gives what OK handed on.
    QStringList showWith(const std::vector<ModalAnswerer::Step>& steps)
    {
        // A new spy for each call, connected before exec(), so a second show does not count the
        // signals of the first.
        QSignalSpy chosen(form.get(), &DirSelectForm::destinationChosen);
        ModalAnswerer answerer;
        for (const ModalAnswerer::Step& step : steps)
            answerer.then(step);
        form->exec();
        EXPECT_EQ(answerer.stepsLeft(), 0);
        EXPECT_TRUE(answerer.messages().empty());
        EXPECT_FALSE(form->isVisible());
        QStringList paths;
        // One entry for each signal, so an OK that sent its folder twice would give two paths and
        // fail the comparison.
        for (const QList<QVariant>& arguments : chosen)
            paths.append(arguments.at(0).toString());
        return paths;
    }

    static ModalAnswerer::Step press(int index)
    {
        return [index](QWidget* window) { test::clickButton(window, QStringLiteral("Command1_%1").arg(index)); };
    }

    static ModalAnswerer::Step key(Qt::Key key, const char* focusOn)
    {
        // The step runs after key() has returned, so it captures copies. Of focusOn it copies the
        // pointer alone: pass a string literal or something else that outlives the show.
        return [key, focusOn](QWidget* window) {
            QWidget* target = window->findChild<QWidget*>(QString::fromLatin1(focusOn));
            target->setFocus();
            QTest::keyClick(target, key);
        };
    }

    static ModalAnswerer::Step openFolder(std::string path)
    {
        // A failed ASSERT ends this step alone; the steps queued after it are still there to close
        // the window.
        return [path](QWidget* window) { ASSERT_TRUE(window->findChild<DirListBox*>()->setPath(path)); };
    }

    QString native(const std::string& relative) const { return fromNative(tree.path(relative)); }

    test::TempTree tree;
    std::unique_ptr<DirSelectForm> form;

private:
    fs::path m_previous;
};

TEST_F(DirSelectFormTest, OkHandsOnTheFolderOpenAtTheFirstShowOrAfterMoving)
{
    struct Case {
        const char* name;
        std::vector<ModalAnswerer::Step> steps;
        QStringList chosen;
    };
    const std::vector<Case> cases = {
        {"untouched", {press(0)}, {native("start")}},
        {"Enter on OK", {key(Qt::Key_Return, "Command1_0")}, {native("start")}},
        {"moved down", {openFolder(tree.path("start/inner")), press(0)}, {native("start/inner")}},
        {"root", {openFolder(NativePath::defaultRoot()), press(0)}, {fromNative(NativePath::defaultRoot())}},
    };
    for (const Case& c : cases) {
        // A form keeps its folder from one show to the next, so each case needs a new one to start
        // from the working folder again.
        form = std::make_unique<DirSelectForm>();
        EXPECT_EQ(showWith(c.steps), c.chosen) << c.name;
    }
}

TEST_F(DirSelectFormTest, CancelCloseBoxEscAndEnterOnCancelHandOnNothing)
{
    struct Case {
        const char* name;
        std::vector<ModalAnswerer::Step> steps;
    };
    const std::vector<Case> cases = {
        {"Cancel", {press(1)}},
        {"close box", {[](QWidget* window) { window->close(); }}},
        // Esc presses no button, and Enter in the folder list none either:
        // the window stays up for the next step, which closes it. Enter on
        // a button presses that button.
        {"Esc, then Cancel", {key(Qt::Key_Escape, "Dir1"), press(1)}},
        {"Enter in the folder list, then Esc, then close box",
         {key(Qt::Key_Return, "Dir1"), key(Qt::Key_Escape, "Command1_1"), [](QWidget* window) { window->close(); }}},
        {"Enter on Cancel", {key(Qt::Key_Return, "Command1_1")}},
    };
    // These cases share one form: the folder that one of them leaves open cannot alter a result
    // that is empty.
    for (const Case& c : cases)
        EXPECT_EQ(showWith(c.steps), QStringList{}) << c.name;
}

TEST_F(DirSelectFormTest, NextShowStartsWhereTheLastOneEnded)
{
    EXPECT_EQ(showWith({openFolder(tree.path("other")), press(0)}), QStringList{native("other")});
    EXPECT_EQ(showWith({press(0)}), QStringList{native("other")});
    // Cancel holds back the signal but not the move: the form stays at start/inner through this
    // show and the next, and the last OK hands it on.
    EXPECT_EQ(showWith({openFolder(tree.path("start/inner")), press(1)}), QStringList{});
    EXPECT_EQ(showWith({[](QWidget* window) { window->close(); }}), QStringList{});
    EXPECT_EQ(showWith({press(0)}), QStringList{native("start/inner")});
    EXPECT_EQ(form->drive1()->drive(), form->drive1()->driveOf(tree.path("start/inner")));
}

// The drive list offers the tree's folders as drives: one that opens, and
// one that is gone by the time it is picked.
TEST_F(DirSelectFormTest, DriveChangeOpensTheDriveOrFallsBackWithoutAMessage)
{
    const std::string root = NativePath::defaultRoot();
    // The entries end in a separator, as a root does, but the folder list reports its path without
    // one: picking this entry opens the path of "other".
    const std::string openable = tree.path("other") + NativePath::Separator;
    const std::string gone = tree.path("gone") + NativePath::Separator;
    form->drive1()->setDriveList({root, openable, gone});
    ModalAnswerer watcher;

    // The pick itself succeeds, because the entry is in the list although its folder was never
    // made. The failure comes on opening it: the folder stays at start and the drive goes back to
    // root.
    ASSERT_TRUE(form->drive1()->setDrive(gone));
    QApplication::processEvents();
    EXPECT_EQ(form->dir1()->path(), tree.path("start"));
    EXPECT_EQ(form->drive1()->drive(), root);

    ASSERT_TRUE(form->drive1()->setDrive(openable));
    QApplication::processEvents();
    EXPECT_EQ(form->dir1()->path(), tree.path("other"));
    EXPECT_EQ(form->drive1()->drive(), openable);

    EXPECT_TRUE(watcher.messages().empty());
    // Looks beyond what the watcher recorded, for a message box that still exists among the
    // top-level windows.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(window), nullptr);
}

TEST_F(DirSelectFormTest, ControlsStandInsideTheClientAreaInFocusOrder)
{
    const qreal dpi = layoutDpi(form.get());
    EXPECT_EQ(form->size(), QSize(twipsToPixels(4680, dpi), twipsToPixels(3195, dpi)));
    ASSERT_EQ(dpi, 96.0) << "the widget tests expect Qt's offscreen screen at 96 dpi";
    // 4680 / 15 = 312 and 3195 / 15 = 213, which holds at 96 dpi, hence the ASSERT before it.
    EXPECT_EQ(form->size(), QSize(312, 213));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ファイルコピー先選択"));
    EXPECT_FALSE(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(button(0)->text(), QStringLiteral("OK"));
    EXPECT_EQ(button(1)->text(), QStringLiteral("Cancel"));

    const std::vector<QWidget*> order = {form->drive1(), form->dir1(), button(0), button(1)};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_TRUE(form->rect().contains(order[i]->geometry())) << order[i]->objectName().toStdString();
        if (i + 1 < order.size()) {
            QWidget* next = order[i]->nextInFocusChain();
            // The focus chain also holds widgets that Tab passes over, so these are skipped before
            // the next stop is compared.
            while (next && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            EXPECT_EQ(next, order[i + 1]) << "after " << order[i]->objectName().toStdString();
        }
    }
    // A push button in a QDialog is autoDefault unless told otherwise, and Enter in the folder
    // list could then press it.
    EXPECT_FALSE(button(0)->isDefault() || button(0)->autoDefault());
    EXPECT_FALSE(button(1)->isDefault() || button(1)->autoDefault());
}

} // namespace
} // namespace nerika
