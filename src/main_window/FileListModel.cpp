/*
 * Answers the file list's requests for a row by cutting the name out of the stored path and, for a
 * tooltip, reading the file's attributes from disk at that moment. data() checks the row, entry()
 * pairs the path with its name as views into the table, and the role picks what is made of them.
 * Nothing is cached here.
 */
#include "main_window/FileListModel.h"

#include <QByteArray>

#include <cstdint>
#include <exception>
#include <string>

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
    // An unreadable or deleted file is an ordinary case here. The exception must not leave this
    // function, since Qt calls data() from its event handling, which does not support exceptions
    // passing through.
    try {
        const std::uint32_t attributes = FileSystemService().getfile(std::string(item.fullPath)).Attributes();
        return name + QStringLiteral("  ") + QString::fromLatin1(AttributeLetters::format(attributes).c_str());
    } catch (const std::exception& error) {
        return name + QLatin1Char('\n') + fromNative(error.what());
    }
}

} // namespace

FileListModel::FileListModel(QObject* parent)
    : PathTableModel(parent)
{
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= size())
        return {};
    const Entry item = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shownName(item.name);
    case Qt::ToolTipRole:
        return toolTipOf(item);
    case FullPathRole:
        // QByteArray copies the bytes, so the value stays usable after the rows and their table
        // have changed.
        return QByteArray(item.fullPath.data(), static_cast<qsizetype>(item.fullPath.size()));
    default:
        return {};
    }
}

FileListModel::Entry FileListModel::entry(int row) const
{
    const std::string_view fullPath = path(row);
    return {nameOf(fullPath), fullPath};
}

std::string_view FileListModel::nameOf(std::string_view fullPath)
{
    std::size_t cut = fullPath.find_last_of(NativePath::Separator);
#ifdef _WIN32
    // Windows accepts both separators, so the later one in the path decides where the name starts.
    const std::size_t slash = fullPath.find_last_of('/');
    if (slash != std::string_view::npos && (cut == std::string_view::npos || slash > cut))
        cut = slash;
#endif
    // A path without a separator is its own name; one that ends in a separator has an empty name.
    return cut == std::string_view::npos ? fullPath : fullPath.substr(cut + 1);
}

} // namespace nerika
