#include <algorithm>
#include <array>
#include <atomic>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/Failure.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika::posix {

void fail(Failure::Operation operation, const std::string& path, int error)
{
    throw Failure(path, operation, error, std::system_category().message(error));
}

void failBecause(Failure::Operation operation, const std::string& path, Failure::Reason reason, std::string detail)
{
    throw Failure(path, operation, reason, std::move(detail));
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

Failure::Reason kindReason(NativeFileSystem::Kind kind)
{
    switch (kind) {
    case NativeFileSystem::Kind::SymbolicLink:
        return Failure::Reason::SymbolicLink;
    case NativeFileSystem::Kind::Folder:
        return Failure::Reason::Folder;
    default:
        return Failure::Reason::NotRegularFile;
    }
}

namespace {

// A chain keeps the descriptors of the first levels and of the folder
// reached last, and above that folder ever fewer: at a distance of 1 every
// level, from 2 to 3 every second, from 4 to 7 every fourth, and so on. A
// walk back up finds a kept folder close by and opens the levels between
// again. A tree 5,000 levels deep thus holds about 40 descriptors per purpose.
constexpr std::size_t FirstLevelsKept = 16;

bool keptLevel(std::size_t level, std::size_t depth)
{
    if (level <= FirstLevelsKept || level >= depth)
        return true;
    const std::size_t distance = depth - level;
    std::size_t stride = 1;
    while (stride * 2 <= distance)
        stride *= 2;
    return level % stride == 0;
}

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Chain {
    // The value of walkGeneration that what the chain keeps was walked under.
    unsigned generation = 0;
    // The path of the folder reached last, as it was asked for (absolute
    // paths only); empty when that is not known.
    std::string reached;
    Descriptor base;
    std::vector<std::string> names;
    // folders[i]: the folder reached through names[0..i]; invalid where not kept.
    std::vector<Descriptor> folders;
    // The indices past FirstLevelsKept whose folder is open, in order.
    std::vector<std::size_t> deepOpen;

    void truncate(std::size_t depth) noexcept
    {
        folders.resize(depth);
        names.resize(depth);
        while (!deepOpen.empty() && deepOpen.back() >= depth)
            deepOpen.pop_back();
    }
    void setFolder(std::size_t index, Descriptor folder)
    {
        folders[index] = std::move(folder);
        if (index >= FirstLevelsKept)
            deepOpen.push_back(index);
    }
    void drop(std::size_t index) noexcept
    {
        folders[index].reset();
        std::erase(deepOpen, index);
    }
    // Closes what the rule no longer keeps for a chain of this depth.
    void sweep() noexcept
    {
        const std::size_t depth = folders.size();
        std::erase_if(deepOpen, [&](std::size_t index) {
            if (keptLevel(index + 1, depth))
                return false;
            folders[index].reset();
            return true;
        });
    }

    void clear() noexcept
    {
        reached.clear();
        deepOpen.clear();
        folders.clear();
        names.clear();
        base.reset();
    }
};

// Purposes that work together share a family: a walk of another family in
// between drops what the chain kept, so that what a copy or a removal made
// of the tree is walked afresh. A collection and a change of what it found
// are one family (a file read and then written is walked once); the change
// run asks for fresh walks itself where it hands over from one to the other
// (see forgetCaches).
int familyOf(Purpose purpose)
{
    switch (purpose) {
    case Purpose::Collect:
    case Purpose::Change:
        return 0;
    case Purpose::CopySource:
    case Purpose::CopyDestination:
        return 2;
    case Purpose::Remove:
        return 3;
    }
    return 0;
}

// Counts the calls of forgetCaches: a thread whose walks are older keeps
// nothing of them.
std::atomic<unsigned> walkGeneration{1};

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
        chain.deepOpen.clear();
        if (chain.folders.size() > FirstLevelsKept)
            chain.deepOpen.push_back(chain.folders.size() - 1);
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
int openStep(int current, const std::string& name, bool repair, Failure::Operation operation, std::string_view pathSoFar)
{
    int fd = openWithRoom(current, name.c_str(), FolderFlags);
    if (fd >= 0)
        return fd;
    int error = errno;
    if (error == ELOOP || error == ENOTDIR || (error == EACCES && repair)) {
        struct stat st;
        if (systemCalls().fstatat(current, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                failBecause(operation, std::string(pathSoFar), Failure::Reason::SymbolicLink);
            if (!S_ISDIR(st.st_mode))
                failBecause(operation, std::string(pathSoFar), Failure::Reason::NotFolder);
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

// A chain walked under an older generation starts afresh at its own next
// walk, not at the next walk of another purpose: a caller holds the folders
// of both sides of a copy at once, and a forgetCaches on another thread
// between its two walks must not close the first side's folder under it.
Chain& chainFor(Purpose purpose)
{
    const int family = familyOf(purpose);
    if (walks.lastFamily != family) {
        for (Chain& other : walks.chains)
            other.clear();
        walks.lastFamily = family;
    }
    Chain& chain = walks.chains[static_cast<std::size_t>(purpose)];
    const unsigned generation = walkGeneration.load(std::memory_order_acquire);
    if (chain.generation != generation) {
        chain.clear();
        chain.generation = generation;
    }
    return chain;
}

int walkChain(Chain& chain, std::string_view path, std::size_t count, const Components& parts,
              Failure::Operation operation, std::size_t repairFrom)
{
    chain.reached.clear();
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
    chain.truncate(common);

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
        chain.setFolder(i, std::move(next));
        current = chain.folders[i].get();
        // A long walk down keeps no more than the rule allows on its way.
        if (i > 0 && i - 1 >= start && !keptLevel(i, count))
            chain.drop(i - 1);
    }
    chain.sweep();
    return current;
}

int walkTo(Purpose purpose, std::string_view path, std::size_t count, const Components& parts,
           Failure::Operation operation, std::size_t repairFrom)
{
    return walkChain(chainFor(purpose), path, count, parts, operation, repairFrom);
}

} // namespace

namespace {
int walkFolder(Purpose purpose, std::string_view path, Failure::Operation operation, std::size_t repairFrom);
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

namespace {

// The walk to a folder, with two short cuts for the common case of a walk
// that goes where the last one went or one folder further down: no path is
// taken apart then, however deep it lies.
int walkFolder(Purpose purpose, std::string_view path, Failure::Operation operation, std::size_t repairFrom)
{
    Chain& chain = chainFor(purpose);
    if (!chain.reached.empty() && chain.base.valid()) {
        const int leaf = chain.folders.empty() ? chain.base.get() : chain.folders.back().get();
        if (path == chain.reached)
            return leaf;
        if (path.size() > chain.reached.size() && path.starts_with(chain.reached)) {
            std::string_view rest = path.substr(chain.reached.size());
            const bool separated = chain.reached.back() == '/' || rest.front() == '/';
            if (chain.reached.back() != '/')
                rest.remove_prefix(1);
            if (separated && !rest.empty() && rest.find('/') == std::string_view::npos && rest != "."
                && rest != "..") {
                const std::size_t depth = chain.names.size() + 1;
                std::string name(rest);
                Descriptor next(openStep(leaf, name, depth >= repairFrom, operation, path));
                chain.names.push_back(std::move(name));
                chain.folders.emplace_back();
                chain.setFolder(depth - 1, std::move(next));
                chain.sweep();
                chain.reached.assign(path);
                return chain.folders.back().get();
            }
        }
    }
    const Components parts = split(path);
    const int folder = walkTo(purpose, path, parts.names.size(), parts, operation, repairFrom);
    if (parts.absolute)
        chain.reached.assign(path);
    return folder;
}

} // namespace

int folderAt(Purpose purpose, std::string_view path, Failure::Operation operation, std::size_t repairFrom)
{
    if (path.empty())
        fail(operation, std::string(path), ENOENT);
    return walkFolder(purpose, path, operation, repairFrom);
}

Descriptor openFolder(std::string_view path, Failure::Operation operation)
{
    if (path.empty())
        fail(operation, std::string(path), ENOENT);
    Chain chain;
    const Components parts = split(path);
    walkChain(chain, path, parts.names.size(), parts, operation, NoRepair);
    return chain.folders.empty() ? std::move(chain.base) : std::move(chain.folders.back());
}

std::size_t depthOf(std::string_view path)
{
    return split(path).names.size();
}

Place placeOf(Purpose purpose, std::string_view path, Failure::Operation operation)
{
    if (path.empty())
        fail(operation, std::string(path), ENOENT);
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    const std::size_t slash = trimmed.rfind('/');
    if (slash != std::string_view::npos) {
        const std::string_view name = trimmed.substr(slash + 1);
        if (!name.empty() && name != "." && name != "..") {
            const std::string_view parent = trimmed.substr(0, slash == 0 ? 1 : slash);
            return {walkFolder(purpose, parent, operation, NoRepair), std::string(name)};
        }
    }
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
    walkGeneration.fetch_add(1, std::memory_order_acq_rel);
}

unsigned currentWalkGeneration() noexcept
{
    return walkGeneration.load(std::memory_order_acquire);
}

} // namespace nerika::posix

namespace nerika {

void NativeFileSystem::forgetCaches() noexcept
{
    posix::walkGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void NativeFileSystem::closeCachedFolders() noexcept
{
    posix::forgetFolders();
}

std::size_t NativeFileSystem::makeRoomForOpenFiles(std::size_t count) noexcept
{
    // A descriptor numbered past the ones needed makes the kernel size the
    // table once; the table keeps its size when it is closed again.
    struct rlimit limit {};
    if (posix::systemCalls().openFilesLimit(&limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return count;
    const auto allowed = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t room = std::min(count, allowed - std::min(allowed, allowed / 4 + 64));
    // The table starts with room for 64; what a process has open besides the
    // workers' files is counted within those.
    const std::size_t wanted = std::min<std::size_t>(64 + room, allowed - 1);
    for (const int open : {STDERR_FILENO, STDOUT_FILENO, STDIN_FILENO}) {
        const int probe = posix::systemCalls().duplicate(open, static_cast<int>(wanted));
        if (probe >= 0) {
            posix::systemCalls().close(probe);
            return room;
        }
    }
    return room;
}

} // namespace nerika
