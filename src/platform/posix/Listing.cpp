// Listing folders and examining paths.

#ifdef __linux__
#include <linux/magic.h>
#endif

#include "platform/Failure.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika {

using namespace posix;

namespace {

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The kind of a directory entry: from d_type where the file system fills it
// in, from fstatat (not following links) where it does not. Missing when the
// entry went away meanwhile.
NativeFileSystem::Kind kindOfEntry(int dirFd, const char* name, unsigned char type)
{
    switch (type) {
    case DT_REG:
        return NativeFileSystem::Kind::RegularFile;
    case DT_DIR:
        return NativeFileSystem::Kind::Folder;
    case DT_LNK:
        return NativeFileSystem::Kind::SymbolicLink;
    case DT_UNKNOWN: {
        struct stat st;
        if (systemCalls().fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return NativeFileSystem::Kind::Missing;
        return kindOfMode(st.st_mode);
    }
    default:
        return NativeFileSystem::Kind::Other;
    }
}

// Calls visit(name, kind) for every entry of the open folder `fd` but "." and
// "..", reading it from its start. The descriptor stays open; getdents64
// straight into a buffer, so a listing costs the reads and nothing else.
template <typename Visit>
void forEachEntry(int fd, Failure::Operation operation, const std::string& path, Visit&& visit)
{
    if (systemCalls().lseek(fd, 0, SEEK_SET) < 0)
        fail(operation, path, errno);
    alignas(8) char buffer[32 * 1024];
    for (;;) {
        const ssize_t length = systemCalls().readEntries(fd, buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            fail(operation, path, errno);
        }
        if (length == 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
            offset += entry->d_reclen;
            if (!isDotOrDotDot(entry->d_name))
                visit(entry->d_name, kindOfEntry(fd, entry->d_name, entry->d_type));
        }
    }
}

// True when the folder's link count says that it holds no folder: a folder
// has one link for its own "." and one from each subfolder's "..". Only file
// systems known to keep that count are asked; elsewhere (btrfs, overlays,
// network mounts) the answer is always false and the folder is read.
bool hasNoSubfolders(int fd)
{
#ifdef __linux__
    struct stat st;
    if (systemCalls().fstat(fd, &st) != 0 || st.st_nlink != 2)
        return false;
    // The volume seen last answers for its folders without an fstatfs each.
    return answerForDevice(st.st_dev, 0, [&]() -> std::optional<bool> {
               struct statfs fs;
               if (systemCalls().fstatfs(fd, &fs) != 0)
                   return std::nullopt;
               switch (static_cast<unsigned long>(fs.f_type)) {
               case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4
               case XFS_SUPER_MAGIC:
               case TMPFS_MAGIC:
                   return true;
               default:
                   return false;
               }
           })
        .value_or(false);
#else
    (void)fd;
    return false;
#endif
}

} // namespace

namespace posix {

std::vector<Entry> entriesOf(int fd, Failure::Operation operation, const std::string& path)
{
    std::vector<Entry> entries;
    forEachEntry(fd, operation, path,
                 [&](const char* name, NativeFileSystem::Kind kind) { entries.push_back({name, kind}); });
    return entries;
}

} // namespace posix

NativeFileSystem::Status NativeFileSystem::status(const std::string& path) noexcept
{
    try {
        const Place place = placeOf(Purpose::Collect, path, Failure::Operation::Status);
        struct stat st;
        const int result = place.name.empty() ? systemCalls().fstat(place.folder, &st)
                                              : systemCalls().fstatat(place.folder, place.name.c_str(), &st,
                                                                      AT_SYMLINK_NOFOLLOW);
        if (result != 0)
            return {Kind::Missing, errno};
        return {kindOfMode(st.st_mode), 0};
    } catch (const Failure& error) {
        // A link or a file on the way: what the path names is not reached.
        if (error.reason() == Failure::Reason::SymbolicLink)
            return {Kind::SymbolicLink, 0};
        return {Kind::Missing, error.errorCode() == 0 ? ENOTDIR : error.errorCode()};
    } catch (...) {
        return {Kind::Missing, ENOMEM};
    }
}

NativeFileSystem::Status NativeFileSystem::folderStatus(const std::string& path) noexcept
{
    try {
        // The walk opens every step as a folder and never through a link; it
        // keeps the folder for the listing that follows.
        (void)folderAt(Purpose::Collect, path, Failure::Operation::Status);
        return {Kind::Folder, 0};
    } catch (...) {
        // Not reached as a folder (a link, a file, no rights to open it,
        // nothing there): what it is, as status() finds it.
        return status(path);
    }
}

void NativeFileSystem::forEachName(const std::string& folder, const NameSink& file, const NameSink& subfolder)
{
    constexpr Failure::Operation operation = Failure::Operation::List;
    const int fd = folderAt(Purpose::Collect, folder, operation);
    if (!file && hasNoSubfolders(fd))
        return;
    forEachEntry(fd, operation, folder, [&](const char* name, Kind kind) {
        if (kind == Kind::RegularFile && file)
            file(name);
        else if (kind == Kind::Folder && subfolder)
            subfolder(name);
    });
}

void NativeFileSystem::createFolder(const std::string& path)
{
    constexpr Failure::Operation operation = Failure::Operation::Create;
    const Place place = placeOf(Purpose::Collect, path, operation);
    if (place.name.empty())
        fail(operation, path, EEXIST);
    if (systemCalls().mkdirat(place.folder, place.name.c_str(), 0777) != 0)
        fail(operation, path, errno);
}

} // namespace nerika
