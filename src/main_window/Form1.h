#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "attribute_change/AttributeChange.h"
#include "file_selection/GetSelectedFileModule.h"
#include "file_selection/PathArray.h"
#include "main_window/FileListModel.h"
#include "main_window/Form1Controls.h"

class QMimeData;

namespace nerika {

// The main window: the file selection (drive, folder and file lists, the
// attribute and extension filters), the attribute switches, the change
// button and the copy destination, with the state the window keeps for the
// whole run.
//
// Handlers are named by control and event. Setting a control from code runs
// that control's handler at once, before the code that set it goes on: check
// boxes on every change of value, the option buttons on every selection
// (selectOption1), the combo box on every change of its text, the folder list
// on every change of path and the drive list on every setting of its drive.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    const Form1Controls& controls() const noexcept { return ui; }

    // Whether a change run is under way: a signal that asks the program to
    // stop then ends the run first (it watches Interruption itself), and the
    // program exits after it.
    static bool changeRunInProgress() noexcept;

    // State fields, for reading.
    const PathArray& targetFiles() const noexcept { return *TargetFiles; }
    const PathArray& folderList() const noexcept { return FolderList; }
    std::int16_t filterMask() const noexcept { return FilterMask; }
    const AttributeChange& attributeChange() const noexcept { return m_change; }
    const std::string& extensionFilter() const noexcept { return ExtensionFilter; }
    bool exactMatch() const noexcept { return ExactMatch; }
    bool includeSubfolders() const noexcept { return IncludeSubfolders; }

    // The file list, for the change run and the drop handlers.
    int fileListCount() const;
    bool isFileListEntrySelected(int row) const;
    // The full paths of the selected entries, in list order.
    std::vector<std::string> selectedFilePaths() const;
    // The same as a table: the list's own table itself when every entry is
    // selected and `shared` allows it, a new one otherwise.
    std::shared_ptr<PathArray> selectedFileTable(bool shared) const;
    // Empties the list (no click of List1 is raised).
    void clearFileList();
    // Adds entries (full paths; each shows the name after its last
    // separator) at the end of the list and, when `select`, selects them (no
    // click of List1 is raised).
    void appendFileListEntries(const std::vector<std::string>& fullPaths, bool select);
    // Selects every entry in one selection (no click of List1 is raised).
    void selectAllFileListEntries();

    // The text colours of copy mode: off (application workspace) and on
    // (window text), from the palette the window started with.
    QColor copyModeOffColour() const { return m_copyModeOff; }
    QColor copyModeOnColour() const { return m_copyModeOn; }

public slots:
    void Form_Load();
    void RefreshFileList();

    void Check6_Click(int index);
    void Option1_Click(int index);
    // Selects Option1(index) from code and runs its click, also when it was
    // selected already.
    void selectOption1(int index);
    void Combo1_Change();
    void Check5_Click();
    void List1_Click();
    void Check2_Click();
    void Check7_Click();
    void Dir1_Change();
    void Drive1_Change();

    void Command1_Click();
    // Ctrl+Z: the newest run kept that is not undone, offered back through
    // the confirmation; a beep when there is none.
    void undoLastRun();
    void Command2_Click(int index);
    void Command3_Click();
    void Label3_Click();
    void List1_DragDrop(const QMimeData* data);
    void Form_DragDrop(const QMimeData* data);
    // The folder or files that the program was started with (full paths).
    void openItems(const std::vector<std::string>& items);

signals:
    // Raised at the end of every RefreshFileList, failed ones included.
    void fileListRefreshed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWindow();
    void createFileSelectionFrame();
    void createFilterFrame();
    void createChangeFrame();
    void createCopyFrame();
    void createVersionControls();
    void setKeyboardOrder();
    void connectHandlers();
    void createUndoShortcut();
    void connectFilterHandlers();
    void setCopyModeColour(const QColor& colour);
    // The bits to set and clear (OnMask and OffMask) from the switches; the
    // change run's first step.
    void ComputeAttributeMasks();
    void showMessage(const QString& text, const QString& informativeText = QString());
    bool isDropSurface(const QPoint& position) const;
    // A drop of these items (full paths, at least one) on the file list.
    void listDroppedItems(const std::vector<std::string>& items);
    // TargetFiles emptied for a collection: the same table when nothing else
    // shows it, otherwise a new one.
    PathArray& writableTargetFiles();

    Form1Controls ui;
    // Selections made from code raise no click of List1; nested code
    // selections count up.
    int m_selectingFromCode = 0;
    QColor m_copyModeOff;
    QColor m_copyModeOn;

    // The file list shows the first entries of this table after a refresh,
    // and a run over the selected entries reads the list's table: one copy of
    // each path. A table that the list or the confirmation shows is never
    // written again; whoever fills TargetFiles then takes a new one
    // (writableTargetFiles).
    std::shared_ptr<PathArray> TargetFiles = std::make_shared<PathArray>();
    PathArray FolderList = makePathArray();
    std::int16_t FilterMask = 0;
    // OnMask, OffMask and KeepOriginal: what the next run does to every target.
    AttributeChange m_change;
    std::string ExtensionFilter;
    bool ExactMatch = false;
    bool IncludeSubfolders = false;
    GetSelectedFileModule m_collector;
    // The copy destination's own bytes, as the chooser gave it; Text1 shows it
    // as text, which cannot carry a name that is not valid UTF-8.
    std::string m_destinationPath;
};

} // namespace nerika
