/*
 * Serves a report to a table view as two read-only columns, replaced as a whole by assign. Cells
 * and the plain text both go through shownName, so what is copied or saved reads like what is on
 * screen.
 */
#include "dialogs/ReportListModel.h"

#include <utility>

#include "toolkit/ShownName.h"

namespace nerika {

ReportListModel::ReportListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int ReportListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children; answering 0 keeps the table flat.
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int ReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Line& line = m_lines[static_cast<std::size_t>(index.row())];
    // Column 0 is the path; every other column reads as the reason.
    const std::string& field = index.column() == 0 ? line.path : line.reason;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return shownName(field);
    default:
        return {};
    }
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? QStringLiteral("ファイル") : QStringLiteral("理由");
}

void ReportListModel::assign(std::vector<Line> lines)
{
    // The lines may change only between these two calls, since views drop their old indexes on the
    // reset.
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

QString ReportListModel::text() const
{
    QString text;
    for (const Line& line : m_lines)
        text += shownName(line.path) + QLatin1Char('\t') + shownName(line.reason) + QLatin1Char('\n');
    return text;
}

} // namespace nerika
