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

#include <gtest/gtest.h>

#include "dialogs/Dialog1.h"
#include "main_window/CaptionFont.h"
#include "main_window/Form1.h"
#include "main_window/Twips.h"

namespace {

QString screenshotFolder()
{
    const QString folder = QStringLiteral(NERIKA_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder;
}

TEST(RenderWindows, MainWindowIsDrawnAtItsClientSizeInOneJapaneseFace)
{
    nerika::Form1 form;
    form.show();
    QApplication::processEvents();

    const QPixmap shot = form.grab();
    ASSERT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/form1.png")));
    const qreal dpi = nerika::layoutDpi(&form);
    EXPECT_EQ(shot.width() / shot.devicePixelRatio(), nerika::twipsToPixels(5835, dpi));
    EXPECT_EQ(shot.height() / shot.devicePixelRatio(), nerika::twipsToPixels(5400, dpi));

    const QString face = nerika::installCaptionFontSubstitution();
    ASSERT_FALSE(face.isEmpty()) << "no Japanese face is installed";
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        const QFontInfo info(widget->font());
        EXPECT_EQ(info.family(), face) << widget->objectName().toStdString();
    }
    const QFontMetrics metrics(form.font());
    for (const QChar c : QStringLiteral("ネリカファイル属性変更選択"))
        EXPECT_TRUE(metrics.inFont(c)) << "no glyph for " << QString(c).toStdString();
}

TEST(RenderWindows, AboutBoxIsDrawnAtItsClientSizeInOneJapaneseFace)
{
    nerika::Dialog1 about;
    about.show();
    QApplication::processEvents();

    const QPixmap shot = about.grab();
    ASSERT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/dialog1.png")));
    const qreal dpi = nerika::layoutDpi(&about);
    EXPECT_EQ(shot.width() / shot.devicePixelRatio(), nerika::twipsToPixels(3135, dpi));
    EXPECT_EQ(shot.height() / shot.devicePixelRatio(), nerika::twipsToPixels(960, dpi));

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

} // namespace
