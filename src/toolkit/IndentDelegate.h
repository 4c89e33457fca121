#pragma once

#include <QStyledItemDelegate>

namespace nerika {

// Draws every entry of a list moved in by its level: the entry's data under
// `levelRole` (0 for none) times `pixelsPerLevel`. The entry that has the
// focus is framed, so that the focus shows on the selected entry too.
class IndentDelegate : public QStyledItemDelegate {
public:
    IndentDelegate(int levelRole, int pixelsPerLevel, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The width that every entry takes at least, so that a list of entries
    // of one size is as wide as its widest entry, indentation included.
    void setLeastWidth(int pixels) noexcept { m_leastWidth = pixels; }

private:
    int indentOf(const QModelIndex& index) const;

    int m_levelRole;
    int m_pixelsPerLevel;
    int m_leastWidth = 0;
};

} // namespace nerika
