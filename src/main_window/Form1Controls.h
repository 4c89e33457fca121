#pragma once

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace nerika {

class AttributeSwitchPanel;
class ClickableLabel;
class DirListBox;
class DriveListBox;
class FileListModel;

// The controls of the main window under their toolkit names. Control arrays
// are indexed as their captions are numbered: Check6[2] is "アーカイブ".
// Form1 owns every one of them.
struct Form1Controls {
    QLabel* Label1 = nullptr;

    // "ファイル選択ウィンドウ"
    QGroupBox* Frame5 = nullptr;
    DriveListBox* Drive1 = nullptr;
    DirListBox* Dir1 = nullptr;
    QListView* List1 = nullptr;
    FileListModel* List1Model = nullptr;
    std::array<QPushButton*, 3> Command2{};
    QLabel* Label2 = nullptr;
    QComboBox* Combo1 = nullptr;

    // "変更をするファイルの属性"
    QGroupBox* Frame3 = nullptr;
    std::array<QCheckBox*, 4> Check6{};
    std::array<QRadioButton*, 2> Option1{};

    // "属性変更ウィンドウ"
    QGroupBox* Frame4 = nullptr;
    QCheckBox* Check5 = nullptr;
    QCheckBox* Check7 = nullptr;
    AttributeSwitchPanel* Frame1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    std::array<QCheckBox*, 8> Check1{};
    QPushButton* Command1 = nullptr;

    QProgressBar* ProgressBar1 = nullptr;
    ClickableLabel* Label3 = nullptr;

    // "ファイルコピーウィンドウ"
    QGroupBox* Frame2 = nullptr;
    QCheckBox* Check2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command3 = nullptr;
};

} // namespace nerika
