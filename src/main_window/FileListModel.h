#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace nerika {

// The entries of the main file list: each file's name, shown, and its full
// path kept beside it (FullPathRole, as a native path in a QByteArray).
// Rows keep the order they were given in; nothing sorts them. An entry's
// tooltip is its whole name with the file's attributes as they are when the
// tooltip is asked for (for example "name.txt  -HSA").
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int FullPathRole = Qt::UserRole + 1;

    struct Entry {
        std::string name;
        std::string fullPath;
    };

    explicit FileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces every entry at once.
    void assign(std::vector<Entry> entries);
    void clear();
    // Adds one entry at the end; returns its row.
    int append(std::string name, std::string fullPath);

    int size() const noexcept { return static_cast<int>(m_entries.size()); }
    const Entry& entry(int row) const { return m_entries.at(static_cast<std::size_t>(row)); }

    // The name part of a full path: what follows its last separator.
    static std::string nameOf(const std::string& fullPath);

private:
    std::vector<Entry> m_entries;
};

} // namespace nerika
