#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "dialogs/ReportListModel.h"

class QLabel;
class QPushButton;
class QTableView;

namespace nerika {

// What a run could not do, for a person to read: a headline, the counts, and
// one line a file with its path and the reason beside it. The window can be
// resized; the lines can be copied and saved as text.
class RunReport : public QDialog {
    Q_OBJECT
public:
    explicit RunReport(QWidget* parent = nullptr);

    void setReport(const QString& headline, const QString& counts, std::vector<ReportListModel::Line> lines);

    QString headline() const;
    QString counts() const;
    const ReportListModel& lines() const noexcept { return *m_model; }

    // The headline, the counts and every line, as copied and saved.
    QString reportText() const;
    // Writes reportText() (UTF-8) to `file`; false, with `error` saying why,
    // when it cannot.
    bool saveTo(const QString& file, QString* error = nullptr) const;

    void copyToClipboard() const;
    // Asks for a file and saves there; says so when it cannot.
    void save();

private:
    void createWindow();
    void createControls();

    QLabel* m_headline = nullptr;
    QLabel* m_counts = nullptr;
    QTableView* m_table = nullptr;
    ReportListModel* m_model = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_okButton = nullptr;
};

} // namespace nerika
