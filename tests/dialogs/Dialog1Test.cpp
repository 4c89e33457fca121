/*
 * Checks the version box: its texts and icon, the look of its link, its fixed size, its keys, and
 * what a click on the link brings. The fixture builds a new Dialog1 for each test and finds the
 * labels by object name. Tests that open the link first hand setUrlOpener a lambda, which notes
 * the call and whose return value plays the part of success or failure. Where messages matter, a
 * MessageBoxWatcher stands ready before the click and is asked afterwards what it saw.
 */
#include "dialogs/Dialog1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <string>
#include <vector>

#include "support/MessageBoxWatcher.h"
#include "support/NamedChild.h"

namespace nerika {
namespace {

using test::MessageBoxWatcher;

class Dialog1Test : public ::testing::Test {
protected:
    QLabel* label(const char* objectName) const
    {
        return test::namedChild<QLabel>(&dialog, QString::fromLatin1(objectName));
    }

    // Clicks the link as the user would and lets the event loop settle.
    void clickLink()
    {
        QLabel* link = label("Label3");
        // A failed ASSERT returns from clickLink alone, not from the test that called it; the test
        // then goes on and fails at its own count of opened pages.
        ASSERT_NE(link, nullptr);
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        QApplication::processEvents();
    }

    Dialog1 dialog;
};

struct TextCase {
    const char* control;
    QString text;
};

TEST_F(Dialog1Test, ShowsNameVersionLinkAndMailAddress)
{
    const std::vector<TextCase> cases = {
        {"Label1", QStringLiteral("ネリカ")},
        {"Label2", QStringLiteral("Ver 1.02β")},
        {"Label3", QStringLiteral("ネリカサポートページ")},
        {"Label4", QStringLiteral("Mail : ") + QStringLiteral(CONFIGURED_SUPPORT_MAIL)},
    };
    for (const auto& c : cases) {
        QLabel* shown = label(c.control);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), c.text) << c.control;
    }
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("バージョン情報"));
}

TEST_F(Dialog1Test, CarriesTheProgramsIcon)
{
    QLabel* picture = label("Picture1");
    ASSERT_NE(picture, nullptr);
    const QPixmap icon = picture->pixmap();
    // A null pixmap has the size 0 x 0, so without this stop the size check below would fail as
    // well and hide the cause.
    ASSERT_FALSE(icon.isNull()) << "the icon resource was not found";
    EXPECT_EQ(icon.size(), QSize(32, 32));
}

TEST_F(Dialog1Test, LinkLooksLikeALink)
{
    QLabel* link = label("Label3");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->font().underline());
    // pointSizeF gives -1 for a font sized in pixels, so this also checks that the size was set in
    // points.
    EXPECT_DOUBLE_EQ(link->font().pointSizeF(), 9.0);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

// Its size is the inside of the window, as for the other windows; the
// border has neither a minimise nor a maximise button, and it does not block.
TEST_F(Dialog1Test, IsAFixedNonModalBoxOfTheGivenInsideSize)
{
    dialog.show();
    // Both divide evenly, to 209 by 64 pixels: 15 twips make one pixel at 96 dpi.
    EXPECT_EQ(dialog.size(), QSize(3135 / 15, 960 / 15));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    // isModal reads the dialog's own property; this asks the whole application whether a modal
    // window is up.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Esc closes the box, as its close box does; Enter and Space on the box
// itself leave it open.
TEST_F(Dialog1Test, EscClosesItAndNoOtherKeyDoes)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // Shown again in each pass, so a key that did close the box fails its own check and leaves
        // the next key a visible box.
        dialog.show();
        QApplication::processEvents();
        QTest::keyClick(&dialog, key);
        EXPECT_TRUE(dialog.isVisible()) << QKeySequence(key).toString().toStdString();
    }
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

// The link is reached by Tab, shows the hand pointer, and Enter or Space on
// it opens the page as a click does.
TEST_F(Dialog1Test, TheLinkIsReachedAndOpenedByKeyboard)
{
    std::vector<QUrl> opened;
    // The lambda refers to a local of the test body, while the dialog lives until the fixture
    // goes, so nothing may call the opener after the body ends.
    dialog.setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    dialog.show();
    QApplication::processEvents();
    auto* link = dialog.findChild<QLabel*>(QStringLiteral("Label3"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(link->focusPolicy() & Qt::TabFocus, 0);
    link->setFocus(Qt::TabFocusReason);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space})
        QTest::keyClick(link, key);
    // One opening for each key. keyClick sends a press and a release, so a link that acted on both
    // would give 4.
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(Dialog1Test, LinkOpensTheConfiguredSupportPage)
{
    std::vector<QUrl> opened;
    dialog.setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    dialog.show();
    MessageBoxWatcher boxes;

    clickLink();

    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral(CONFIGURED_SUPPORT_URL)));
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(Dialog1Test, LinkThatCannotBeOpenedSaysErrorAndTheBoxStaysOpen)
{
    int attempts = 0;
    dialog.setUrlOpener([&attempts](const QUrl&) {
        ++attempts;
        return false;
    });
    dialog.show();
    MessageBoxWatcher boxes;

    clickLink();

    EXPECT_EQ(attempts, 1);
    // Must stop the test when it fails, since front() of an empty list is undefined.
    ASSERT_EQ(boxes.seen().size(), 1u);
    const auto& box = boxes.seen().front();
    EXPECT_EQ(box.text, QStringLiteral("error"));
    // Why, below it: the address and what failed.
    EXPECT_EQ(box.informativeText, QStringLiteral(CONFIGURED_SUPPORT_URL ": cannot open: no program of the desktop opened it"));
    EXPECT_EQ(box.title, QStringLiteral("ネリカ"));
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(box.visibleParent);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(Dialog1Test, OtherClicksOnTheBoxOpenNothing)
{
    int attempts = 0;
    dialog.setUrlOpener([&attempts](const QUrl&) {
        ++attempts;
        return true;
    });
    dialog.show();
    QLabel* link = label("Label3");
    ASSERT_NE(link, nullptr);

    QTest::mouseClick(link, Qt::RightButton, {}, link->rect().center());
    QTest::mouseClick(label("Label4"), Qt::LeftButton);
    // Sent to the dialog itself, near its corner, so no label receives it.
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(2, 2));

    EXPECT_EQ(attempts, 0);
}

} // namespace
} // namespace nerika
