#include "main_window/Form1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <string>
#include <vector>

#include "dialogs/Dialog1.h"
#include "toolkit/DirListBox.h"
#include "platform/FileSystemService.h"
#include "toolkit/NativeString.h"
#include "toolkit/ShellService.h"
#include "toolkit/ShownName.h"

namespace nerika {

namespace {

// The dropped items, in their order, when the data is a file list: the
// local files among its URLs. Anything else gives an empty list.
std::vector<std::string> droppedItems(const QMimeData* data)
{
    std::vector<std::string> items;
    if (!data || !data->hasUrls())
        return items;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            items.push_back(toNative(QDir::toNativeSeparators(url.toLocalFile())));
    }
    return items;
}

bool carriesFileList(const QMimeData* data)
{
    return !droppedItems(data).empty();
}

// A drag is taken only when it carries a file list. The source is told that
// its items were copied, never moved: the drop only reads their paths, and a
// source that saw a move would delete its originals.
void takeFileListDrag(QDropEvent* event)
{
    const Qt::DropActions offered = event->possibleActions();
    if (!carriesFileList(event->mimeData()) || !(offered & (Qt::CopyAction | Qt::LinkAction))) {
        event->ignore();
        return;
    }
    event->setDropAction((offered & Qt::CopyAction) ? Qt::CopyAction : Qt::LinkAction);
    event->accept();
}

} // namespace

// Click of "Desktop", "MyDocuments" and "ReLoad" (index 0 to 2).
void Form1::Command2_Click(int index)
{
    const ShellService shell;
    switch (index) {
    case 0:
    case 1: {
        // A special folder that cannot be opened leaves Dir1 where it is,
        // and says why; Dir1 raises its change only when the folder differs.
        const char* const key = index == 0 ? "Desktop" : "mydocuments";
        const std::string folder = shell.specialfolders(key);
        if (folder.empty())
            showMessage(QStringLiteral("フォルダを開けませんでした。"),
                        QString::fromLatin1(key) + QStringLiteral(": このフォルダはデスクトップの設定にありません"));
        else if (!ui.Dir1->setPath(folder))
            showMessage(QStringLiteral("フォルダを開けませんでした。"), shownName(ui.Dir1->failure()));
        break;
    }
    case 2:
        RefreshFileList();
        break;
    default:
        break;
    }
}

// Files and folders dropped on the file list: move to the first item's
// folder, let every file through the filters, and list exactly the dropped
// files, all selected. Each entry keeps the dropped file's own path, so that
// a file from another folder is changed where it lies and a namesake in the
// shown folder is left alone.
void Form1::List1_DragDrop(const QMimeData* dropped)
{
    const std::vector<std::string> items = droppedItems(dropped);
    if (!items.empty())
        listDroppedItems(items);
}

// The folder or files named where the program starts (`nerika FOLDER`,
// `nerika FILE...`, as a file manager's "Open with" names them): folders
// alone open the window on the first of them, with its files listed as the
// filters let them through; any file among them makes the list hold exactly
// the named files, as a drop of them on the list does.
void Form1::openItems(const std::vector<std::string>& items)
{
    const FileSystemService fs;
    bool anyFile = false;
    for (const std::string& item : items)
        anyFile = anyFile || fs.fileexists(item);
    if (anyFile)
        listDroppedItems(items);
    else if (!items.empty() && fs.folderexists(items.front()))
        ui.Dir1->setPath(items.front());
}

void Form1::listDroppedItems(const std::vector<std::string>& items)
{
    const FileSystemService fs;
    const std::string& first = items.front();
    if (fs.fileexists(first)) {
        try {
            ui.Dir1->setPath(fs.getfile(first).ParentFolder());
        } catch (const Failure&) {
            // Gone since it was tested: the folder stays.
        }
    } else if (fs.folderexists(first)) {
        ui.Dir1->setPath(first);
    }

    ui.Check5->setChecked(false);
    ui.Combo1->setEditText(QString());
    for (QCheckBox* box : ui.Check6)
        box->setChecked(false);
    selectOption1(1);

    clearFileList();
    std::vector<std::string> listed;
    for (const std::string& item : items) {
        // getfile opens only an existing file: folders and items that are
        // gone (also since they were dropped) are not listed.
        try {
            listed.push_back(fs.getfile(item).Path());
        } catch (const Failure&) {
        }
    }
    appendFileListEntries(listed, true);
}

// Files and folders dropped on the window outside its controls go to the file list's drop.
void Form1::Form_DragDrop(const QMimeData* dropped)
{
    List1_DragDrop(dropped);
}

// The window takes drops on its own surface: where no control is, on its
// frames and on its labels. The controls pass what reaches them up to the
// window; a drop on a button, a check box, an option button, the drive or
// folder list, the extension box or Text1 is refused there. (List1 takes its
// own drops, through the event filter.)
bool Form1::isDropSurface(const QPoint& position) const
{
    const QWidget* under = childAt(position);
    return under == nullptr || qobject_cast<const QGroupBox*>(under) != nullptr
           || (qobject_cast<const QLabel*>(under) != nullptr && under->parentWidget() != nullptr
               && (under->parentWidget() == this || qobject_cast<const QGroupBox*>(under->parentWidget())));
}

// The file list takes a dragged file list wherever it is dropped on it. The
// extension box's edit field takes no drops at all: neither text into the
// filter nor files.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    const bool fileList = watched == ui.List1->viewport();
    const bool extensionBox = ui.Combo1 && watched == ui.Combo1->lineEdit();
    if (fileList || extensionBox) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (extensionBox) {
                drop->ignore();
                return true;
            }
            takeFileListDrag(drop);
            if (event->type() == QEvent::Drop && drop->isAccepted())
                List1_DragDrop(drop->mimeData());
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    // Refused on a control; the window system asks again as the drag moves on.
    takeFileListDrag(event);
    if (event->isAccepted() && !isDropSurface(event->position().toPoint()))
        event->ignore();
}

void Form1::dragMoveEvent(QDragMoveEvent* event)
{
    takeFileListDrag(event);
    if (event->isAccepted() && !isDropSurface(event->position().toPoint()))
        event->ignore();
}

void Form1::dropEvent(QDropEvent* event)
{
    takeFileListDrag(event);
    if (!event->isAccepted())
        return;
    if (!isDropSurface(event->position().toPoint())) {
        event->ignore();
        return;
    }
    Form_DragDrop(event->mimeData());
}

// Click of "*バージョン情報*": the about box, without waiting for it. It is
// made on first use; later clicks show and raise the same window.
void Form1::Label3_Click()
{
    auto* about = findChild<Dialog1*>(QString(), Qt::FindDirectChildrenOnly);
    if (!about)
        about = new Dialog1(this);
    about->show();
    about->raise();
    about->activateWindow();
}

} // namespace nerika
