#include <array>
#include <system_error>

#include "platform/FileSystemError.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika::posix {

void fail(const char* operation, const std::string& path, int error)
{
    throw FileSystemError(operation, path, error, std::system_category().message(error));
}

void failBecause(const char* operation, const std::string& path, const char* reason)
{
    throw FileSystemError(operation, path, 0, reason);
}

NativeFileSystem::Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return NativeFileSystem::Kind::RegularFile;
    if (S_ISDIR(mode))
        return NativeFileSystem::Kind::Folder;
    if (S_ISLNK(mode))
        return NativeFileSystem::Kind::SymbolicLink;
    return NativeFileSystem::Kind::Other;
}

const char* kindReason(NativeFileSystem::Kind kind)
{
    switch (kind) {
    case NativeFileSystem::Kind::SymbolicLink:
        return "is a symbolic link";
    case NativeFileSystem::Kind::Folder:
        return "is a folder";
    default:
        return "is not a regular file";
    }
}

namespace {

// A chain keeps the descriptors of the first levels, of every 64th level
// below them and of the folder reached last; the levels between are opened
// again from the nearest kept one when a walk goes back up. A tree 5,000
// levels deep thus holds about 95 descriptors per purpose.
constexpr std::size_t FirstLevelsKept = 16;
constexpr std::size_t KeptEvery = 64;

bool keptLevel(std::size_t level, std::size_t depth)
{
    return level <= FirstLevelsKept || level % KeptEvery == 0 || level == depth;
}

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Chain {
    Descriptor base;
    std::vector<std::string> names;
    // folders[i]: the folder reached through names[0..i]; invalid where not kept.
    std::vector<Descriptor> folders;

    void clear() noexcept
    {
        folders.clear();
        names.clear();
        base.reset();
    }
};

// Purposes that work together share a family: a walk of another family in
// between drops what the chain kept, so that a folder swapped meanwhile
// (between a collection and its change, say) is walked afresh and refused.
int familyOf(Purpose purpose)
{
    switch (purpose) {
    case Purpose::Collect:
        return 0;
    case Purpose::Change:
        return 1;
    case Purpose::CopySource:
    case Purpose::CopyDestination:
        return 2;
    case Purpose::Remove:
        return 3;
    }
    return 0;
}

struct Walks {
    std::array<Chain, 5> chains;
    int lastFamily = -1;
};

thread_local Walks walks;

// Drops the kept descriptors that no caller holds: all but each chain's base
// and the folder it reached last.
void dropKept() noexcept
{
    for (Chain& chain : walks.chains) {
        for (std::size_t i = 0; i + 1 < chain.folders.size(); ++i)
            chain.folders[i].reset();
    }
}

struct Components {
    bool absolute = false;
    std::vector<std::string_view> names;
    // Where each component ends in the path, for the failure's path.
    std::vector<std::size_t> ends;
};

Components split(std::string_view path)
{
    Components result;
    result.absolute = !path.empty() && path.front() == '/';
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view name = path.substr(at, end - at);
        if (!name.empty() && name != ".") {
            result.names.push_back(name);
            result.ends.push_back(end);
        }
        at = end + 1;
    }
    return result;
}

// Opens one component below `current`, refusing a link and anything that is
// not a folder. For a removal, a folder whose owner took away its own rights
// gets them back.
int openStep(int current, const std::string& name, bool repair, const char* operation, std::string_view pathSoFar)
{
    int fd = openWithRoom(current, name.c_str(), FolderFlags);
    if (fd >= 0)
        return fd;
    int error = errno;
    if (error == ELOOP || error == ENOTDIR || (error == EACCES && repair)) {
        struct stat st;
        if (systemCalls().fstatat(current, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                failBecause(operation, std::string(pathSoFar), "is a symbolic link");
            if (!S_ISDIR(st.st_mode))
                failBecause(operation, std::string(pathSoFar), "is not a folder");
            if (error == EACCES
                && systemCalls().fchmodat(current, name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW)
                    == 0) {
                fd = openWithRoom(current, name.c_str(), FolderFlags);
                if (fd >= 0)
                    return fd;
                error = errno;
            }
        }
    }
    fail(operation, std::string(pathSoFar), error);
}

int walkTo(Purpose purpose, std::string_view path, std::size_t count, const Components& parts,
           const char* operation, std::size_t repairFrom)
{
    const int family = familyOf(purpose);
    Chain& chain = walks.chains[static_cast<std::size_t>(purpose)];
    if (walks.lastFamily != family) {
        for (Chain& other : walks.chains)
            other.clear();
        walks.lastFamily = family;
    }
    if (!parts.absolute) {
        // The working folder may change between calls: relative paths are
        // walked from it each time.
        chain.clear();
        chain.base = Descriptor(openWithRoom(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!chain.base.valid())
            fail(operation, ".", errno);
    } else if (!chain.base.valid()) {
        chain.folders.clear();
        chain.names.clear();
        chain.base = Descriptor(openWithRoom(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!chain.base.valid())
            fail(operation, "/", errno);
    }

    std::size_t common = 0;
    while (common < chain.names.size() && common < count && chain.names[common] == parts.names[common])
        ++common;
    chain.folders.resize(common);
    chain.names.resize(common);
    if (common > 0 && common < count && !keptLevel(common, count))
        chain.folders[common - 1].reset();

    std::size_t start = common;
    while (start > 0 && !chain.folders[start - 1].valid())
        --start;
    int current = start == 0 ? chain.base.get() : chain.folders[start - 1].get();
    for (std::size_t i = start; i < count; ++i) {
        if (i >= chain.names.size()) {
            chain.names.emplace_back(parts.names[i]);
            chain.folders.emplace_back();
        }
        Descriptor next(openStep(current, chain.names[i], i + 1 >= repairFrom, operation,
                                  path.substr(0, parts.ends[i])));
        chain.folders[i] = std::move(next);
        current = chain.folders[i].get();
        if (i > 0 && !keptLevel(i, count))
            chain.folders[i - 1].reset();
    }
    return current;
}

} // namespace

int openWithRoom(int dirFd, const char* name, int flags, mode_t mode)
{
    int fd = systemCalls().openat(dirFd, name, flags, mode);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
        dropKept();
        fd = systemCalls().openat(dirFd, name, flags, mode);
    }
    return fd;
}

int folderAt(Purpose purpose, std::string_view path, const char* operation, std::size_t repairFrom)
{
    if (path.empty())
        fail(operation, std::string(path), ENOENT);
    const Components parts = split(path);
    return walkTo(purpose, path, parts.names.size(), parts, operation, repairFrom);
}

std::size_t depthOf(std::string_view path)
{
    return split(path).names.size();
}

Place placeOf(Purpose purpose, std::string_view path, const char* operation)
{
    if (path.empty())
        fail(operation, std::string(path), ENOENT);
    const Components parts = split(path);
    if (parts.names.empty())
        return {walkTo(purpose, path, 0, parts, operation, NoRepair), std::string()};
    const std::size_t count = parts.names.size() - 1;
    const int folder = walkTo(purpose, path, count, parts, operation, NoRepair);
    return {folder, std::string(parts.names.back())};
}

void forgetFolders() noexcept
{
    for (Chain& chain : walks.chains)
        chain.clear();
    walks.lastFamily = -1;
}

} // namespace nerika::posix
