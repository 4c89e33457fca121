#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QPushButton;

namespace nerika {

class DirListBox;
class DriveListBox;

// The copy destination chooser: a drive list and a folder list, OK and
// Cancel. Both buttons only hide the window, so that the next show starts at
// the drive and folder left the last time; it starts at the program's current
// working folder. OK hands the folder list's path to whoever listens to
// destinationChosen; Cancel and the close box hand nothing.
class DirSelectForm : public QDialog {
    Q_OBJECT

public:
    explicit DirSelectForm(QWidget* parent = nullptr);

    DriveListBox* drive1() const noexcept { return m_drive1; }
    DirListBox* dir1() const noexcept { return m_dir1; }

    // Click of Command1(index): 0 is "OK", 1 is "Cancel", any other does nothing.
    void Command1_Click(int index);
    // Change of Drive1: open the drive; when it cannot be opened, go back to
    // the drive that Dir1 is on, without a message.
    void Drive1_Change();

signals:
    // The folder chosen with OK, in folder-list form.
    void destinationChosen(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createWindow();
    void createLists();
    void createButtons();
    void createFocusOrder();

    DriveListBox* m_drive1 = nullptr;
    DirListBox* m_dir1 = nullptr;
    std::array<QPushButton*, 2> m_command1{};
};

} // namespace nerika
