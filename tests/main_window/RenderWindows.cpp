// Renders the program's windows to PNG files under <build>/screenshots, for
// looking at, and checks what a picture can show: the size of the client
// area and the Japanese face of the captions.
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/Dialog.h"
#include "dialogs/Dialog1.h"
#include "dialogs/DirSelectForm.h"
#include "toolkit/CaptionFont.h"
#include "main_window/Form1.h"
#include "toolkit/Twips.h"

namespace {

// The folder is created on demand, with its parents, and an existing one is no error. The result
// of mkpath is not looked at; a folder that could not be made shows up when the picture is saved.
// NERIKA_BUILD_DIR must be a string literal, as it is joined to the text after it.
QString screenshotFolder()
{
    const QString folder = QStringLiteral(NERIKA_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// Shows `window`, saves its picture as `file` in the screenshot folder, and
// checks that the picture is the client area, `widthTwips` by `heightTwips`.
void renderAtClientSize(QWidget& window, const char* file, int widthTwips, int heightTwips)
{
    window.show();
    // Lets the events that showing the window has queued run before the picture is taken.
    QApplication::processEvents();

    const QPixmap shot = window.grab();
    ASSERT_TRUE(shot.save(screenshotFolder() + QLatin1Char('/') + QLatin1String(file)));
    const qreal dpi = nerika::layoutDpi(&window);
    // The picture is in device pixels, the expected size in logical ones. At a ratio of 2, a
    // window 389 wide gives a picture of 778, and 778 / 2 = 389, which is 5835 twips at 96 dpi.
    EXPECT_EQ(shot.width() / shot.devicePixelRatio(), nerika::twipsToPixels(widthTwips, dpi));
    EXPECT_EQ(shot.height() / shot.devicePixelRatio(), nerika::twipsToPixels(heightTwips, dpi));
}

TEST(RenderWindows, MainWindowIsDrawnAtItsClientSizeInOneJapaneseFace)
{
    nerika::Form1 form;
    // A failed ASSERT leaves only the helper it stands in; this wrapper makes it end the test too.
    ASSERT_NO_FATAL_FAILURE(renderAtClientSize(form, "form1.png", 5835, 5400));

    const QString face = nerika::installCaptionFontSubstitution();
    ASSERT_FALSE(face.isEmpty()) << "no Japanese face is installed";
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        const QFontInfo info(widget->font());
        // QFontInfo tells the face really used after font matching, whereas widget->font() would
        // only repeat the one asked for.
        EXPECT_EQ(info.family(), face) << widget->objectName().toStdString();
    }
    const QFontMetrics metrics(form.font());
    // The right family name does not prove that it has these characters; one without a glyph would
    // be drawn from another font or as a box.
    for (const QChar c : QStringLiteral("ネリカファイル属性変更選択"))
        EXPECT_TRUE(metrics.inFont(c)) << "no glyph for " << QString(c).toStdString();
}

TEST(RenderWindows, AboutBoxIsDrawnAtItsClientSizeInOneJapaneseFace)
{
    nerika::Dialog1 about;
    // 3135 x 960 twips are 209 x 64 pixels at 96 dpi.
    ASSERT_NO_FATAL_FAILURE(renderAtClientSize(about, "dialog1.png", 3135, 960));

    const QString face = nerika::installCaptionFontSubstitution();
    ASSERT_FALSE(face.isEmpty()) << "no Japanese face is installed";
    for (const QWidget* widget : about.findChildren<QWidget*>()) {
        const QFontInfo info(widget->font());
        EXPECT_EQ(info.family(), face) << widget->objectName().toStdString();
        // Every caption fits its place: nothing is cut off at the right or bottom.
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
            const QRect needed = QFontMetrics(label->font()).boundingRect(label->text());
            EXPECT_LE(needed.width(), label->width())
                << label->objectName().toStdString() << " '" << label->text().toStdString()
                << "' (a build folder keeps the NERIKA_SUPPORT_MAIL it was first configured with)";
            EXPECT_LE(QFontMetrics(label->font()).height(), label->height()) << label->objectName().toStdString();
        }
    }
}

// Every label and button of `window` is drawn in the caption face and its
// caption fits its place.
void expectCaptionsFit(const QWidget& window)
{
    const QString face = nerika::installCaptionFontSubstitution();
    ASSERT_FALSE(face.isEmpty()) << "no Japanese face is installed";
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        QString text;
        // The width the caption may take: a label's whole width, less for a button.
        int room = widget->width();
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            text = label->text();
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            text = button->text();
            room -= 8; // the button's frame
        } else {
            // Lists, containers and other widgets have no caption to measure here, so their font
            // is not checked either.
            continue;
        }
        EXPECT_EQ(QFontInfo(widget->font()).family(), face) << widget->objectName().toStdString();
        const QFontMetrics metrics(widget->font());
        // An & that marks a button's shortcut key is measured as well, so such a caption is taken
        // as slightly wider than it is drawn.
        EXPECT_LE(metrics.horizontalAdvance(text), room) << widget->objectName().toStdString();
        EXPECT_LE(metrics.height(), widget->height()) << widget->objectName().toStdString();
    }
}

TEST(RenderWindows, ConfirmationIsDrawnAtItsClientSizeWithItsCaptionsInPlace)
{
    nerika::Dialog dialog;
    // Japanese folder names, to have the list draw such paths in the picture. The count caption
    // below is set by hand to match these three.
    const std::vector<std::string> paths = {"/home/user/写真/2024/旅行/a.jpg", "/home/user/写真/2024/旅行/b.jpg",
                                            "/home/user/文書/report.txt"};
    dialog.setEntries(nerika::PathArray(paths.begin(), paths.end()));
    dialog.setCountCaption(QStringLiteral(" 3"));
    ASSERT_NO_FATAL_FAILURE(renderAtClientSize(dialog, "dialog.png", 7890, 3630));
    expectCaptionsFit(dialog);
}

TEST(RenderWindows, DestinationChooserIsDrawnAtItsClientSizeWithItsCaptionsInPlace)
{
    nerika::DirSelectForm chooser;
    // 4680 x 3195 twips are 312 x 213 pixels at 96 dpi.
    ASSERT_NO_FATAL_FAILURE(renderAtClientSize(chooser, "dirselectform.png", 4680, 3195));
    expectCaptionsFit(chooser);
}

} // namespace
