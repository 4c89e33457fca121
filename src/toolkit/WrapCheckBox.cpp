/*
 * Paints a check box whose caption can take several lines. indicatorRect() places the box,
 * captionRect() takes the room to its right, and layOut() breaks the caption to that width for
 * both paintEvent() and captionLineCount(), so that the count agrees with what is drawn. No layout
 * is kept between calls: each works from the present size, font and text.
 */
#include "toolkit/WrapCheckBox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

#include <vector>

#include "toolkit/AccessKeyCaption.h"

namespace nerika {

namespace {

// A QTextLine is only a handle into its QTextLayout, so the layout must outlive these lines.
struct CaptionLines {
    std::vector<QTextLine> lines;
    qreal height = 0;
};

// Lays `layout` out in lines no wider than `width`.
CaptionLines layOut(QTextLayout& layout, qreal width)
{
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    CaptionLines result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, result.height));
        result.height += line.height();
        result.lines.push_back(line);
    }
    layout.endLayout();
    return result;
}

} // namespace

WrapCheckBox::WrapCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
}

QRect WrapCheckBox::indicatorRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    // A box without caption may be given less room than the style's box:
    // the box shrinks to fit rather than being cut off.
    const int side = qMin(box.width(), qMin(width(), height()));
    // A widget that has no size yet keeps the style's box. Otherwise a 16-pixel box in a widget 12
    // high becomes 12 x 12.
    if (side > 0 && side < box.width())
        box.setSize(QSize(side, side));
    box.moveTop((height() - box.height()) / 2);
    return box;
}

QRect WrapCheckBox::captionRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    QRect caption = rect();
    // QRect::right() is the last pixel inside, hence the + 1: a box on pixels 0 to 12 with a
    // spacing of 6 puts the caption at 19.
    caption.setLeft(indicatorRect().right() + 1 + spacing);
    caption.setRight(caption.right() - m_captionRightMargin);
    return caption;
}

void WrapCheckBox::setCaptionRightMargin(int pixels)
{
    m_captionRightMargin = qMax(0, pixels);
    updateGeometry();
    update();
}

int WrapCheckBox::captionLineCount() const
{
    if (text().isEmpty())
        return 0;
    QTextLayout layout(shownCaption(text()), font());
    // The width is kept at 1 or more, as in paintEvent(), because a narrow widget or a large right
    // margin can leave the caption no room.
    return static_cast<int>(layOut(layout, qMax(1, captionRect().width())).lines.size());
}

QSize WrapCheckBox::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    const QFontMetrics metrics(font());
    // The hint is for the caption on one line; wrapping comes about only when the widget is given
    // less width than this.
    const int textWidth = text().isEmpty() ? 0 : spacing + metrics.horizontalAdvance(shownCaption(text()));
    return {box + textWidth, qMax(box, metrics.height())};
}

QSize WrapCheckBox::minimumSizeHint() const
{
    return sizeHint();
}

void WrapCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the indicator, inside option.rect; the caption is drawn below from the
    // wrapped lines.
    option.text.clear();
    option.icon = QIcon();
    option.rect = indicatorRect();
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);

    if (text().isEmpty())
        return;
    const QRect area = captionRect();
    QTextLayout layout(shownCaption(text()), font());
    const int accessKey = accessKeyIndex(text());
    if (accessKey >= 0 && style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) {
        QTextLayout::FormatRange underline;
        // The index counts in the shown caption, which is the text the layout holds, not in text()
        // with its "&" marks.
        underline.start = accessKey;
        underline.length = 1;
        underline.format.setFontUnderline(true);
        layout.setFormats({underline});
    }
    const CaptionLines laidOut = layOut(layout, qMax(1, area.width()));
    // Centres the lines: 30 pixels of text in an area 40 high start 5 down. Text taller than the
    // area starts at its top, so that the clipping cuts the end of the caption and not its first
    // line.
    const qreal top = area.top() + qMax<qreal>(0, (area.height() - laidOut.height) / 2);
    painter.setClipRect(area);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    for (const QTextLine& line : laidOut.lines)
        line.draw(&painter, QPointF(area.left(), top));

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        qreal widest = 0;
        for (const QTextLine& line : laidOut.lines)
            widest = qMax(widest, line.naturalTextWidth());
        // The frame hugs the widest line rather than the whole area; toAlignedRect() rounds
        // outwards, and the intersection keeps the result inside the caption's area.
        focus.rect = QRectF(area.left(), top, widest, laidOut.height).toAlignedRect().intersected(area);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

bool WrapCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

} // namespace nerika
