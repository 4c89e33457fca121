/*
 * Shows one folder in its place in the tree and moves to another when a row is opened.
 * Double-click and Enter both go through openRow() to setPath(), which reads the subfolders before
 * it lets fill() rebuild the rows, so a folder that cannot be read leaves the list untouched. Rows
 * carry their native path and level as item data; navigation uses that path, and the visible text
 * is for display only.
 */
#include "toolkit/DirListBox.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFile>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>
#include <exception>

#include "platform/FileSystemService.h"
#include "platform/Failure.h"
#include "toolkit/IndentDelegate.h"
#include "toolkit/MessageBox.h"
#include "platform/NativePath.h"
#include "platform/PathParts.h"
#include "toolkit/NativeString.h"
#include "toolkit/ShownName.h"

namespace nerika {

namespace {

constexpr int PathRole = Qt::UserRole + 1;
constexpr int LevelRole = Qt::UserRole + 2;
constexpr int IndentPixels = 8;

QString toDisplay(const std::string& text)
{
    return shownName(text);
}

} // namespace

DirListBox::DirListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // The delegate has to exist before the first setPath(), because fill() sets its least width.
    createDelegate();
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { openRow(row(item)); });
    // m_path is still empty here, so the first call cannot be mistaken for the folder already
    // open. The pathChanged raised during construction comes before a caller can connect to it.
    if (!setPath(toNative(QDir::toNativeSeparators(QDir::currentPath()))))
        setPath(NativePath::defaultRoot());
}

void DirListBox::createDelegate()
{
    m_delegate = new IndentDelegate(LevelRole, IndentPixels, this);
    setItemDelegate(m_delegate);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

std::string DirListBox::normalize(const std::string& path)
{
    return PathParts::tidyFolder(path);
}

// Cuts the path at one separator after another. For /home/user with a root length of 1, it adds
// "/", then finds the separator at 5 and adds /home, then finds no more and adds /home/user. A
// path with no root starts at its first folder.
std::vector<std::string> DirListBox::ancestorsOf(const std::string& path)
{
    const std::string full = normalize(path);
    std::vector<std::string> result;
    const std::size_t root = PathParts::tidyRootLength(full);
    if (root > 0)
        result.push_back(full.substr(0, root));
    std::size_t start = root;
    while (start < full.size()) {
        std::size_t end = full.find(NativePath::Separator, start);
        if (end == std::string::npos)
            end = full.size();
        result.push_back(full.substr(0, end));
        start = end + 1;
    }
    return result;
}

bool DirListBox::setPath(const std::string& path)
{
    const std::string target = normalize(path);
    m_failure.clear();
    if (target.empty()) {
        // Worded as every other folder that cannot be opened.
        m_failure = Failure(path, Failure::Operation::GetFolder, Failure::Reason::Described, "パスが空です")
                        .text(Failure::japaneseWords());
        return false;
    }
    // Opening the row of the open folder ends here, without reading the disk or raising the
    // signal.
    if (target == m_path)
        return true;
    // Names are gathered in full before a row is touched, so an error halfway through the listing
    // costs nothing.
    std::vector<std::string> names;
    try {
        // The folders on the way are not kept open once listed, so that the
        // volume shown can be unmounted.
        const FileSystemService::CachedFolderRelease release;
        const FileSystemService fileSystem;
        const Folder folder = fileSystem.getfolder(target);
        for (const Folder& subfolder : folder.subfolders())
            names.push_back(subfolder.Name());
    } catch (const std::exception& error) {
        m_failure = Failure::ofFile(error, target).text(Failure::japaneseWords());
        return false;
    }
    fill(ancestorsOf(target), names);
    // Set before the signal, so that a slot calling path() gets the new folder.
    m_path = target;
    emit pathChanged();
    return true;
}

// The ancestors must not be empty, since the last one is taken as the open folder; setPath() turns
// an empty target away beforehand.
void DirListBox::fill(const std::vector<std::string>& ancestors, const std::vector<std::string>& subfolderNames)
{
    clear();
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    int level = 0;
    for (const std::string& ancestor : ancestors) {
        const std::size_t root = PathParts::tidyRootLength(ancestor);
        // A root is shown whole, because nothing follows its last separator; /home/user is shown
        // as "user".
        const std::string name = level == 0 && root == ancestor.size()
            ? ancestor
            : ancestor.substr(ancestor.find_last_of(NativePath::Separator) + 1);
        addEntry(toDisplay(name), ancestor, level);
        item(count() - 1)->setIcon(openIcon);
        ++level;
    }
    // Only the ancestors are in the list so far, so the last row is the open folder, and level is
    // already one deeper. For /home/user the ancestors have levels 0 to 2, the open row is 2 and
    // the subfolders get level 3.
    m_openRow = count() - 1;
    const std::string& open = ancestors.back();
    for (const std::string& name : subfolderNames) {
        addEntry(toDisplay(name), NativePath::join(open, name), level);
        item(count() - 1)->setIcon(closedIcon);
    }
    // Every entry is as wide as the widest, so that none is cut short.
    const QFontMetrics metrics(font());
    const int iconAndMargins = iconSize().width() + 4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    int widest = 0;
    // The indent counts towards the width: at level 3 it adds 24 pixels to the text.
    for (int row = 0; row < count(); ++row)
        widest = std::max(widest, entryLevel(row) * IndentPixels + metrics.horizontalAdvance(item(row)->text()));
    m_delegate->setLeastWidth(widest + iconAndMargins);
    setCurrentRow(m_openRow);
    scrollToItem(item(m_openRow));
}

void DirListBox::addEntry(const QString& text, const std::string& fullPath, int level)
{
    auto* entry = new QListWidgetItem(text, this);
    // Kept as raw bytes, so that entryPath() returns the path exactly as given, whatever the
    // display text makes of it.
    entry->setData(PathRole, QByteArray::fromStdString(fullPath));
    entry->setData(LevelRole, level);
    entry->setToolTip(toDisplay(fullPath));
}

std::string DirListBox::entryPath(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(PathRole).toByteArray().toStdString() : std::string();
}

int DirListBox::entryLevel(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(LevelRole).toInt() : -1;
}

void DirListBox::openRow(int row)
{
    // A row outside the list, such as the -1 of a list without a current row, gives an empty path
    // and is ignored. The path is a copy, since setPath() deletes the rows.
    const std::string target = entryPath(row);
    if (target.empty())
        return;
    if (setPath(target))
        return;
    // The open folder stays, and so does its highlight.
    setCurrentRow(m_openRow);
    showMessage(this, QStringLiteral("フォルダを開けませんでした。"), toDisplay(m_failure));
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openRow(currentRow());
        // Accepted so that Enter does not travel on to a parent dialog and press its default
        // button.
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace nerika
