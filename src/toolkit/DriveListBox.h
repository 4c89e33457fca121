#pragma once

#include <QComboBox>

class QFile;

#include <string>
#include <vector>

namespace nerika {

// The drive list: the machine's drives on Windows ("C:\", "D:\", ...), the
// root paths of the mounted real file systems on Linux ("/" first). Drives
// are native paths in folder-list form (a root ends in the separator).
//
// driveChanged is raised whenever the drive is set, by the user picking an
// entry or by setDrive, also when setDrive is given the drive already shown.
//
// On Linux the list follows the mounts: when the table of mounts changes
// (/proc/self/mountinfo), the list is made again; a shown drive that is gone
// gives way to the first entry, and driveChanged is raised for it.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    // The drive shown; "" while the list is empty.
    std::string drive() const;
    // Shows `drive` and raises driveChanged. Returns false, and changes and
    // raises nothing, when `drive` is not in the list.
    bool setDrive(const std::string& drive);

    // The listed drives, in list order.
    std::vector<std::string> drives() const;
    // Replaces the list with the given drives (a test's), which then stays as
    // given: the list no longer follows the mounts. The shown drive stays
    // when it is still listed, else the first entry is shown; nothing is
    // raised.
    void setDriveList(const std::vector<std::string>& drives);
    // The listed drive that holds `path`: its longest listed root. "" when no
    // listed drive holds it.
    std::string driveOf(const std::string& path) const;
    // Shows the drive that holds `path` without raising driveChanged (for a
    // list that starts beside a folder list). Returns false when none holds it.
    bool showDriveOf(const std::string& path);

    // The drives of this machine, as the list shows them at construction.
    static std::vector<std::string> systemDrives();

signals:
    void driveChanged();

private:
    void onIndexChanged(int index);
    void watchMounts();
    void followMounts();
    // Shows `drives` as setDriveList does, without changing whether the
    // list follows the mounts.
    void showDriveList(const std::vector<std::string>& drives);

    bool m_settingFromCode = false;
    QFile* m_mountTable = nullptr;
    bool m_followsMounts = true;
};

} // namespace nerika
