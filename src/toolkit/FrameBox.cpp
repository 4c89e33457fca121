/*
 * Paints a group box by hand as an etched frame with the caption set into its top line. The frame
 * is drawn first and the caption's background then covers the part of the line behind the text.
 */
#include "toolkit/FrameBox.h"

#include <QPainter>

namespace nerika {

namespace {

constexpr int CaptionIndent = 6;
constexpr int CaptionPadding = 2;

} // namespace

FrameBox::FrameBox(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent)
{
}

QRect FrameBox::captionRect() const
{
    if (title().isEmpty())
        return {};
    const QFontMetrics metrics(font());
    return {CaptionIndent, 0, metrics.horizontalAdvance(title()) + 2 * CaptionPadding, metrics.height()};
}

void FrameBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // The line runs through the middle of the caption: at a font height of 16 it lies at 8.
    const int lineTop = metrics.height() / 2;
    // Leaves room for the pen and the shifted light copy: in a box 100 wide the dark frame spans 0
    // to 98, the light one 1 to 99.
    const QRect outline(0, lineTop, width() - 2, height() - lineTop - 2);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(outline);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(outline.translated(1, 1));

    const QRect caption = captionRect();
    // Without a title the top line stays unbroken.
    if (caption.isNull())
        return;
    painter.fillRect(caption, palette().window());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption.adjusted(CaptionPadding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title());
}

} // namespace nerika
