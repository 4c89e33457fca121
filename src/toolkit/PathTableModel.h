#pragma once

#include <QAbstractListModel>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_selection/PathArray.h"

namespace nerika {

// A list whose rows are the first entries of a table of paths, shared with
// whoever else reads the table (a run's TargetFiles): one copy of each path
// however many lists show it, and no text kept per row. A row shows its path
// whole, escaped as the command line escapes it, made into text only when
// the row is drawn. A table that another holder shares is never written:
// rows appended to it go into a copy of the list's rows that is the list's own.
class PathTableModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PathTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Every row replaced by entries 0 to count - 1 of `table` (at most its
    // size). The table must not be written while the list shows it.
    void assign(std::shared_ptr<const PathArray> table, std::size_t count);
    void clear();
    // Rows added at the end, in their order.
    void append(const std::vector<std::string>& paths);

    int size() const noexcept { return static_cast<int>(m_count); }
    // Row `row`'s path, valid until the rows change; std::out_of_range past the rows.
    std::string_view path(int row) const;
    // The table that the rows are the first size() entries of; null without rows.
    const std::shared_ptr<const PathArray>& table() const noexcept { return m_table; }

private:
    std::shared_ptr<const PathArray> m_table;
    // The table when the list made it itself: it grows in place as long as
    // nobody else holds it.
    PathArray* m_own = nullptr;
    std::size_t m_count = 0;
};

} // namespace nerika
