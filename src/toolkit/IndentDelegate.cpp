#include "toolkit/IndentDelegate.h"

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
}

QSize IndentDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += indentOf(index);
    return size;
}

} // namespace nerika
