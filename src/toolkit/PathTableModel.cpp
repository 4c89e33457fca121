/*
 * Serves rows out of a shared table of paths and makes a path into text only when data() is asked
 * for it. assign() takes a table from outside and gives up m_own; append() writes through m_own,
 * after copying the rows into a new table when the present one cannot grow in place. m_count, not
 * the table's size, bounds every read.
 */
#include "toolkit/PathTableModel.h"

#include <stdexcept>
#include <utility>

#include "toolkit/ShownName.h"

namespace nerika {

PathTableModel::PathTableModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int PathTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant PathTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= size())
        return {};
    return shownName((*m_table)[static_cast<std::size_t>(index.row())]);
}

void PathTableModel::assign(std::shared_ptr<const PathArray> table, std::size_t count)
{
    if (!table || count > table->size())
        count = table ? table->size() : 0;
    beginResetModel();
    // Without rows no table is held, so table() is null exactly when size() is 0.
    m_table = count > 0 ? std::move(table) : nullptr;
    m_own = nullptr;
    m_count = count;
    endResetModel();
}

void PathTableModel::clear()
{
    if (!m_table && m_count == 0)
        return;
    beginResetModel();
    m_table.reset();
    m_own = nullptr;
    m_count = 0;
    endResetModel();
}

void PathTableModel::append(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    // The rows' own table, when the one shown is shared or holds entries past the rows.
    if (!m_own || m_table.use_count() > 1 || m_own->size() != m_count) {
        auto own = std::make_shared<PathArray>();
        for (std::size_t row = 0; row < m_count; ++row)
            own->push_back((*m_table)[row]);
        // m_own is a writable view of the table that m_table keeps alive, taken before the move
        // empties `own`.
        m_own = own.get();
        m_table = std::move(own);
    }
    const int first = size();
    // The last row is inclusive: two paths added to three rows are announced as rows 3 to 4.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(paths.size()) - 1);
    for (const std::string& path : paths)
        m_own->push_back(path);
    m_count = m_own->size();
    endInsertRows();
}

std::string_view PathTableModel::path(int row) const
{
    if (row < 0 || row >= size())
        throw std::out_of_range("row " + std::to_string(row) + " is not in the list of " + std::to_string(m_count));
    return (*m_table)[static_cast<std::size_t>(row)];
}

} // namespace nerika
