/*
 * Offers drives in a drop-down list and keeps the shown one selected when the list is rebuilt.
 * Rows hold the native path as item data, and lookups compare that rather than the text. Code that
 * moves the selection sets m_settingFromCode meanwhile, which silences onIndexChanged(); the
 * method at work then decides whether to emit driveChanged(). On Linux a notifier on the mount
 * table calls followMounts() to rebuild the list.
 */
#include "toolkit/DriveListBox.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QSet>
#include <QStorageInfo>
#include <QStringList>

#include <algorithm>

#include "platform/NativePath.h"
#include "toolkit/NativeString.h"

namespace nerika {

namespace {

QString toDisplay(const std::string& path)
{
    return fromNative(path);
}

std::string fromQt(const QString& path)
{
    return toNative(QDir::toNativeSeparators(path));
}

// Windows paths are compared without regard to case; elsewhere the bytes must match.
bool sameDrive(const std::string& a, const std::string& b)
{
#ifdef _WIN32
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// True when `root` is `path` itself or one of its ancestors.
bool holds(const std::string& root, const std::string& path)
{
    if (root.empty() || path.size() < root.size())
        return false;
    if (!sameDrive(root, path.substr(0, root.size())))
        return false;
    // The match must end where a path component ends: /mnt/disk holds /mnt/disk/docs but not
    // /mnt/disk2. A root such as "/" brings its own separator.
    return path.size() == root.size() || NativePath::endsWithSeparator(root)
        || path[root.size()] == NativePath::Separator;
}

#ifndef _WIN32
// A mount that holds files of its own: a block device, or a network or
// virtual-machine share. Kernel and memory file systems are left out.
bool isRealFileSystem(const QStorageInfo& volume)
{
    static const QSet<QByteArray> shared{"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "virtiofs", "fuse.sshfs"};
    static const QSet<QByteArray> imageOnly{"squashfs", "iso9660"};
    const QByteArray type = volume.fileSystemType();
    // Shares have no device under /dev/, so they are known by type and tested first.
    if (shared.contains(type))
        return true;
    // The image types can be mounted from /dev/ devices too, so the device name alone would let
    // them in.
    return volume.device().startsWith("/dev/") && !imageOnly.contains(type);
}
#endif

} // namespace

DriveListBox::DriveListBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    // Filled before the connection is made, so the first selection raises nothing.
    showDriveList(systemDrives());
    connect(this, &QComboBox::currentIndexChanged, this, &DriveListBox::onIndexChanged);
    watchMounts();
}

void DriveListBox::watchMounts()
{
#ifdef __linux__
    // The kernel marks the open table exceptional whenever a mount comes or goes.
    m_mountTable = new QFile(QStringLiteral("/proc/self/mountinfo"), this);
    // Without the table the list still works, but it stays as it was built.
    if (!m_mountTable->open(QIODevice::ReadOnly)) {
        delete m_mountTable;
        m_mountTable = nullptr;
        return;
    }
    auto* notifier = new QSocketNotifier(m_mountTable->handle(), QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, &DriveListBox::followMounts);
#endif
}

void DriveListBox::followMounts()
{
    // setDriveList() clears this flag but leaves the notifier running, so it is checked on every
    // call.
    if (!m_followsMounts)
        return;
    const std::string shown = drive();
    showDriveList(systemDrives());
    // showDriveList() is silent, so a change of the shown drive is announced here. A new mount
    // that leaves the selection alone raises nothing.
    if (drive() != shown)
        emit driveChanged();
}

std::vector<std::string> DriveListBox::systemDrives()
{
    std::vector<std::string> result;
#ifdef _WIN32
    for (const QFileInfo& drive : QDir::drives())
        result.push_back(fromQt(drive.absoluteFilePath()));
#else
    result.push_back(NativePath::defaultRoot());
    std::vector<std::string> others;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !isRealFileSystem(volume))
            continue;
        std::string root = fromQt(volume.rootPath());
        // The default root is already first in the result.
        if (root.empty() || root == NativePath::defaultRoot())
            continue;
        while (root.size() > 1 && NativePath::endsWithSeparator(root))
            root.pop_back();
        others.push_back(root);
    }
    // One folder can carry several mounts. unique() drops only neighbouring duplicates, so the
    // sort has to come first.
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    result.insert(result.end(), others.begin(), others.end());
#endif
    return result;
}

std::string DriveListBox::drive() const
{
    const int index = currentIndex();
    if (index < 0)
        return {};
    return itemData(index).toByteArray().toStdString();
}

bool DriveListBox::setDrive(const std::string& drive)
{
    int found = -1;
    for (int i = 0; i < count(); ++i) {
        if (sameDrive(itemData(i).toByteArray().toStdString(), drive)) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;
    // The combo box reports only a change of index. Silencing it and emitting by hand gives
    // exactly one signal, also for the drive already shown.
    m_settingFromCode = true;
    setCurrentIndex(found);
    m_settingFromCode = false;
    emit driveChanged();
    return true;
}

std::vector<std::string> DriveListBox::drives() const
{
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        result.push_back(itemData(i).toByteArray().toStdString());
    return result;
}

void DriveListBox::setDriveList(const std::vector<std::string>& drives)
{
    m_followsMounts = false;
    showDriveList(drives);
}

void DriveListBox::showDriveList(const std::vector<std::string>& drives)
{
    const std::string shown = drive();
    m_settingFromCode = true;
    clear();
    // The row to select at the end: -1 for an empty list, 0 when the shown drive is gone. With "/"
    // and /mnt/disk listed and /mnt/disk shown, count() is 1 just before that entry is added, so
    // row 1 is kept.
    int keep = drives.empty() ? -1 : 0;
    for (const std::string& entry : drives) {
        if (!shown.empty() && sameDrive(entry, shown))
            keep = count();
        addItem(toDisplay(entry), QByteArray::fromStdString(entry));
    }
    setCurrentIndex(keep);
    m_settingFromCode = false;
}

std::string DriveListBox::driveOf(const std::string& path) const
{
    std::string best;
    for (const std::string& entry : drives()) {
        // Both "/" and /mnt/disk hold /mnt/disk/docs; the longer one wins, whatever the list
        // order.
        if (holds(entry, path) && entry.size() > best.size())
            best = entry;
    }
    return best;
}

bool DriveListBox::showDriveOf(const std::string& path)
{
    const std::string holder = driveOf(path);
    if (holder.empty())
        return false;
    const std::vector<std::string> listed = drives();
    // The holder was taken from this same list, so the search finds it and the index is valid.
    const auto it = std::find(listed.begin(), listed.end(), holder);
    m_settingFromCode = true;
    setCurrentIndex(static_cast<int>(it - listed.begin()));
    m_settingFromCode = false;
    return true;
}

void DriveListBox::onIndexChanged(int index)
{
    // An index of -1 means that nothing is selected, which is not a pick by the user.
    if (m_settingFromCode || index < 0)
        return;
    emit driveChanged();
}

} // namespace nerika
