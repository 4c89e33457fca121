#include "toolkit/DirListBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStyle>

#include <exception>

#include "platform/FileSystemService.h"
#include "toolkit/IndentDelegate.h"
#include "platform/NativePath.h"
#include "platform/PathParts.h"
#include "toolkit/NativeString.h"

namespace nerika {

namespace {

constexpr int PathRole = Qt::UserRole + 1;
constexpr int LevelRole = Qt::UserRole + 2;
constexpr int IndentPixels = 8;

QString toDisplay(const std::string& text)
{
    return fromNative(text);
}

} // namespace

DirListBox::DirListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    createDelegate();
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { openRow(row(item)); });
    if (!setPath(toNative(QDir::toNativeSeparators(QDir::currentPath()))))
        setPath(NativePath::defaultRoot());
}

void DirListBox::createDelegate()
{
    setItemDelegate(new IndentDelegate(LevelRole, IndentPixels, this));
}

std::string DirListBox::normalize(const std::string& path)
{
    return PathParts::tidyFolder(path);
}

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
    if (target.empty())
        return false;
    if (target == m_path)
        return true;
    std::vector<std::string> names;
    try {
        // The folders on the way are not kept open once listed, so that the
        // volume shown can be unmounted.
        const FileSystemService::CachedFolderRelease release;
        const FileSystemService fileSystem;
        const Folder folder = fileSystem.getfolder(target);
        for (const Folder& subfolder : folder.subfolders())
            names.push_back(subfolder.Name());
    } catch (const std::exception&) {
        return false;
    }
    fill(ancestorsOf(target), names);
    m_path = target;
    emit pathChanged();
    return true;
}

void DirListBox::fill(const std::vector<std::string>& ancestors, const std::vector<std::string>& subfolderNames)
{
    clear();
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    int level = 0;
    for (const std::string& ancestor : ancestors) {
        const std::size_t root = PathParts::tidyRootLength(ancestor);
        const std::string name = level == 0 && root == ancestor.size()
            ? ancestor
            : ancestor.substr(ancestor.find_last_of(NativePath::Separator) + 1);
        addEntry(toDisplay(name), ancestor, level, true);
        item(count() - 1)->setIcon(openIcon);
        ++level;
    }
    m_openRow = count() - 1;
    const std::string& open = ancestors.back();
    for (const std::string& name : subfolderNames) {
        addEntry(toDisplay(name), NativePath::join(open, name), level, false);
        item(count() - 1)->setIcon(closedIcon);
    }
    setCurrentRow(m_openRow);
    scrollToItem(item(m_openRow));
}

void DirListBox::addEntry(const QString& text, const std::string& fullPath, int level, bool open)
{
    auto* entry = new QListWidgetItem(text, this);
    entry->setData(PathRole, QByteArray::fromStdString(fullPath));
    entry->setData(LevelRole, level);
    entry->setToolTip(open ? toDisplay(fullPath) : QString());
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
    const std::string target = entryPath(row);
    if (target.empty())
        return;
    if (!setPath(target))
        QApplication::beep();
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openRow(currentRow());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace nerika
