#include "toolkit/IndentDelegate.h"

#include <QPainter>
#include <QPen>
#include <QStyle>

#include <algorithm>

namespace nerika {

IndentDelegate::IndentDelegate(int levelRole, int pixelsPerLevel, QObject* parent)
    : QStyledItemDelegate(parent), m_levelRole(levelRole), m_pixelsPerLevel(pixelsPerLevel)
{
}

int IndentDelegate::indentOf(const QModelIndex& index) const
{
    return index.data(m_levelRole).toInt() * m_pixelsPerLevel;
}

void IndentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem moved(option);
    moved.rect.setLeft(option.rect.left() + indentOf(index));
    QStyledItemDelegate::paint(painter, moved, index);
    if (!(option.state & QStyle::State_HasFocus))
        return;
    // The entry that has the focus gets a dotted frame in the colour of its
    // text, which stands out on the selection's colour as on the list's.
    const bool selected = option.state & QStyle::State_Selected;
    QPen pen(option.palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    pen.setStyle(Qt::DotLine);
    pen.setWidth(0);
    painter->save();
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(moved.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

QSize IndentDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() = std::max(size.width() + indentOf(index), m_leastWidth);
    return size;
}

} // namespace nerika
