// Removing a folder tree through descriptors, never following a link out of it.

#include <functional>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/NativePath.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika {

using namespace posix;

namespace {

constexpr Failure::Operation RemoveOperation = Failure::Operation::Remove;

// Opens the folder at `path` for its removal and lists it. A folder of the
// tree (levels from `repairFrom` on) whose owner took away its own rights
// gets them back as far as needed to empty it.
std::vector<Entry> openForRemoval(const std::string& path, std::size_t repairFrom)
{
    const int fd = folderAt(Purpose::Remove, path, RemoveOperation, repairFrom);
    struct stat st;
    if (systemCalls().fstat(fd, &st) != 0)
        fail(RemoveOperation, path, errno);
    if ((st.st_mode & S_IRWXU) != S_IRWXU && systemCalls().fchmod(fd, (st.st_mode & 07777) | S_IRWXU) != 0)
        fail(RemoveOperation, path, errno);
    return entriesOf(fd, RemoveOperation, path);
}

// Removes everything in the folder at `path` (grown and restored on the way
// down), with a stack of its own rather than by recursion, so that no depth
// of folders runs the thread out of stack.
void removeContent(std::string& path, std::size_t repairFrom, const std::function<void()>& entryRemoved)
{
    struct Level {
        std::vector<Entry> entries;
        std::size_t next = 0;
        // The length of `path` at this level's folder.
        std::size_t length = 0;
    };
    std::vector<Level> levels;
    levels.push_back({openForRemoval(path, repairFrom), 0, path.size()});
    while (!levels.empty()) {
        Level& level = levels.back();
        path.resize(level.length);
        if (level.next == level.entries.size()) {
            levels.pop_back();
            if (levels.empty())
                break;
            // The folder is empty now: it goes from its parent.
            Level& parent = levels.back();
            const Entry& emptied = parent.entries[parent.next - 1];
            path.resize(parent.length);
            const int fd = folderAt(Purpose::Remove, path, RemoveOperation, repairFrom);
            if (systemCalls().unlinkat(fd, emptied.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                fail(RemoveOperation, NativePath::join(path, emptied.name), errno);
            continue;
        }
        const Entry& entry = level.entries[level.next++];
        if (entry.kind == NativeFileSystem::Kind::Folder) {
            if (!NativePath::endsWithSeparator(path))
                path.push_back(NativePath::Separator);
            path += entry.name;
            std::vector<Entry> entries = openForRemoval(path, repairFrom);
            // `level` is not used past here: the push may move it.
            levels.push_back({std::move(entries), 0, path.size()});
            continue;
        }
        const int fd = folderAt(Purpose::Remove, path, RemoveOperation, repairFrom);
        if (systemCalls().unlinkat(fd, entry.name.c_str(), 0) != 0 && errno != ENOENT)
            fail(RemoveOperation, NativePath::join(path, entry.name), errno);
        if (entryRemoved)
            entryRemoved();
    }
}

} // namespace

void NativeFileSystem::removeTree(const std::string& path, const std::function<void()>& entryRemoved)
{
    std::string folder = path;
    removeContent(folder, depthOf(path), entryRemoved);
    const Place place = placeOf(Purpose::Remove, path, RemoveOperation);
    if (place.name.empty())
        failBecause(RemoveOperation, path, Failure::Reason::RootFolder);
    if (systemCalls().unlinkat(place.folder, place.name.c_str(), AT_REMOVEDIR) != 0)
        fail(RemoveOperation, path, errno);
}

} // namespace nerika
