#pragma once

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace nerika {

// The lines of a run's report, one a file: its path and, beside it, what
// happened to it, both kept as the system's bytes and turned into text only
// for the rows on the screen. Names that would not show as themselves
// (control characters, bytes that are not UTF-8) are shown escaped.
class ReportListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Line {
        std::string path;
        std::string reason;
    };

    explicit ReportListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void assign(std::vector<Line> lines);
    const std::vector<Line>& lines() const noexcept { return m_lines; }

    // Every line as "path<TAB>reason", escaped as shown, each ending in a line break.
    QString text() const;

private:
    std::vector<Line> m_lines;
};

} // namespace nerika
