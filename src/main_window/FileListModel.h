#pragma once

#include <string_view>

#include "toolkit/PathTableModel.h"

namespace nerika {

// The entries of the main file list: each row is a full path of a shared
// table (after a refresh, the window's TargetFiles itself) and shows the
// file's name, what follows the path's last separator, found when the row is
// drawn. The full path is FullPathRole, as a native path in a QByteArray.
// Rows keep the order they were given in; nothing sorts them. An entry's
// tooltip is its whole name with the file's attributes as they are when the
// tooltip is asked for (for example "name.txt  -HSA").
class FileListModel : public PathTableModel {
    Q_OBJECT
public:
    static constexpr int FullPathRole = Qt::UserRole + 1;

    // One row: its name and its full path, valid until the rows change.
    struct Entry {
        std::string_view name;
        std::string_view fullPath;
    };

    explicit FileListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // std::out_of_range past the rows.
    Entry entry(int row) const;

    // The name part of a full path: what follows its last separator.
    static std::string_view nameOf(std::string_view fullPath);
};

} // namespace nerika
