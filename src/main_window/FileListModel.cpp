#include "main_window/FileListModel.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "attribute_change/AttributeLetters.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"
#include "toolkit/NativeString.h"
#include "toolkit/ShownName.h"

namespace nerika {

namespace {

// The whole name and the file's attributes as they are now, read from the
// file each time; when they cannot be read, the reason instead.
QString toolTipOf(const FileListModel::Entry& item)
{
    const QString name = shownName(item.name);
    try {
        const std::uint32_t attributes = FileSystemService().getfile(item.fullPath).Attributes();
        return name + QStringLiteral("  ") + QString::fromLatin1(AttributeLetters::format(attributes).c_str());
    } catch (const std::exception& error) {
        return name + QLatin1Char('\n') + fromNative(error.what());
    }
}

} // namespace

FileListModel::FileListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= size())
        return {};
    const Entry& item = m_entries[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return shownName(item.name);
    case Qt::ToolTipRole:
        return toolTipOf(item);
    case FullPathRole:
        return QByteArray::fromStdString(item.fullPath);
    default:
        return {};
    }
}

void FileListModel::assign(std::vector<Entry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void FileListModel::clear()
{
    if (m_entries.empty())
        return;
    beginResetModel();
    m_entries.clear();
    m_entries.shrink_to_fit();
    endResetModel();
}

int FileListModel::append(std::string name, std::string fullPath)
{
    const int row = size();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back({std::move(name), std::move(fullPath)});
    endInsertRows();
    return row;
}

std::string FileListModel::nameOf(const std::string& fullPath)
{
    std::size_t cut = fullPath.find_last_of(NativePath::Separator);
#ifdef _WIN32
    const std::size_t slash = fullPath.find_last_of('/');
    if (slash != std::string::npos && (cut == std::string::npos || slash > cut))
        cut = slash;
#endif
    return cut == std::string::npos ? fullPath : fullPath.substr(cut + 1);
}

} // namespace nerika
