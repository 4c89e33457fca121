#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <string>

#include "file_selection/PathArrayView.h"

class QLabel;
class QListView;
class QPushButton;

namespace nerika {

class PathTableModel;

// The answer of the confirmation: true (cancelled) or false (confirmed).
// confirm() sets it to true before the show, OK sets it to false, Cancel to
// true, and the close box leaves it alone.
extern bool DialogCancelled;

// The confirmation of a change run: every target's full path, their number
// and a warning, with OK and Cancel. Both buttons only hide the window, so the
// next show finds it with its list; the caller refills the list before each use.
class Dialog : public QDialog {
    Q_OBJECT

public:
    // How far the list scrolls sideways once it has had the focus, in pixels.
    static constexpr int ListHorizontalExtent = 1200;

    explicit Dialog(QWidget* parent = nullptr);

    // List1: replaces every entry with `paths`, in their order.
    void setEntries(PathArrayView paths);
    // The same with the first `count` entries of a table that the list
    // shares instead of copying (it must not be written while listed).
    void setEntries(std::shared_ptr<const PathArray> table, std::size_t count);
    void clearEntries();
    QStringList entries() const;
    int entryCount() const;

    // Label2's caption: the number of entries as the caller writes it.
    void setCountCaption(const QString& caption);
    QString countCaption() const;

    // The width the list scrolls over: 0 until it first gets the focus,
    // ListHorizontalExtent from then on.
    int horizontalExtent() const noexcept { return m_horizontalExtent; }

    // Shows the dialog modally; true when the user pressed OK, false for
    // Cancel or the close box.
    bool confirm();

    void OKButton_Click();
    void CancelButton_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWindow();
    void createList();
    void createLabels();
    void createButtons();
    void List1_GotFocus();

    QListView* m_list1 = nullptr;
    PathTableModel* m_list1Model = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    int m_horizontalExtent = 0;
};

} // namespace nerika
