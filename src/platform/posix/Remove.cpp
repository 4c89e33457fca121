// Removing a folder tree through descriptors, never following a link out of it.

#include "platform/FileSystemError.h"
#include "platform/NativePath.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika {

using namespace posix;

namespace {

constexpr const char* RemoveOperation = "cannot remove";

// Removes everything in the folder at `path` (grown and restored on the way
// down). Folders of the tree (levels from `repairFrom` on) whose owner took
// away their own rights get them back as far as needed to empty them.
void removeContent(std::string& path, std::size_t repairFrom)
{
    int fd = folderAt(Purpose::Remove, path, RemoveOperation, repairFrom);
    struct stat st;
    if (systemCalls().fstat(fd, &st) != 0)
        fail(RemoveOperation, path, errno);
    if ((st.st_mode & S_IRWXU) != S_IRWXU && systemCalls().fchmod(fd, (st.st_mode & 07777) | S_IRWXU) != 0)
        fail(RemoveOperation, path, errno);

    const std::size_t length = path.size();
    for (const Entry& entry : entriesOf(fd, RemoveOperation, path)) {
        const bool isFolder = entry.kind == NativeFileSystem::Kind::Folder;
        if (!NativePath::endsWithSeparator(path))
            path.push_back(NativePath::Separator);
        path += entry.name;
        if (isFolder)
            removeContent(path, repairFrom);
        path.resize(length);
        fd = folderAt(Purpose::Remove, path, RemoveOperation, repairFrom);
        if (systemCalls().unlinkat(fd, entry.name.c_str(), isFolder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            fail(RemoveOperation, NativePath::join(path, entry.name), errno);
    }
}

} // namespace

void NativeFileSystem::removeTree(const std::string& path)
{
    std::string folder = path;
    removeContent(folder, depthOf(path));
    const Place place = placeOf(Purpose::Remove, path, RemoveOperation);
    if (place.name.empty())
        failBecause(RemoveOperation, path, "a root folder is never removed");
    if (systemCalls().unlinkat(place.folder, place.name.c_str(), AT_REMOVEDIR) != 0)
        fail(RemoveOperation, path, errno);
}

} // namespace nerika
