#include "platform/NativeFileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#endif
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/AttributeBits.h"
#include "platform/DosAttributeRecord.h"
#include "platform/FileSystemError.h"
#include "platform/NativePath.h"

namespace nerika {

namespace {

constexpr const char* RecordName = "user.DOSATTRIB";
constexpr mode_t AllWrite = S_IWUSR | S_IWGRP | S_IWOTH;

[[noreturn]] void fail(const char* operation, const std::string& path, int error)
{
    throw FileSystemError(operation, path, error, std::system_category().message(error));
}

[[noreturn]] void failBecause(const char* operation, const std::string& path, const char* reason)
{
    throw FileSystemError(operation, path, 0, reason);
}

// Owns one file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Descriptor() { reset(); }
    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }
    int release() noexcept { return std::exchange(m_fd, -1); }
    void reset() noexcept
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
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
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return NativeFileSystem::Kind::Missing;
        return kindOfMode(st.st_mode);
    }
    default:
        return NativeFileSystem::Kind::Other;
    }
}

Descriptor openFolder(int dirFd, const char* name)
{
    return Descriptor(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Calls visit(name, kind) for every entry of the open folder `fd` but "." and
// "..". The descriptor stays open and is read from its current position; the
// visitor must not read the same folder again.
template <typename Visit>
void forEachEntry(int fd, const char* operation, const std::string& path, Visit&& visit)
{
#ifdef __linux__
    // getdents64 straight into a buffer: a listing costs one open, the reads
    // and one close, with no stat or fcntl on the way (this is the hot path
    // of a whole-tree collection).
    alignas(dirent64) char buffer[32 * 1024];
    for (;;) {
        const ssize_t length = ::getdents64(fd, buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            fail(operation, path, errno);
        }
        if (length == 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            if (!isDotOrDotDot(entry->d_name))
                visit(entry->d_name, kindOfEntry(fd, entry->d_name, entry->d_type));
        }
    }
#else
    const int streamFd = ::dup(fd);
    if (streamFd < 0)
        fail(operation, path, errno);
    DIR* dir = ::fdopendir(streamFd);
    if (!dir) {
        const int error = errno;
        ::close(streamFd);
        fail(operation, path, error);
    }
    struct Closer {
        DIR* dir;
        ~Closer() { ::closedir(dir); }
    } closer{dir};
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                fail(operation, path, errno);
            return;
        }
        if (!isDotOrDotDot(entry->d_name))
            visit(entry->d_name, kindOfEntry(fd, entry->d_name, entry->d_type));
    }
#endif
}

// True when the folder's link count says that it holds no folder: a folder
// has one link for its own "." and one from each subfolder's "..". Only file
// systems known to keep that count are asked; elsewhere (btrfs, overlays,
// network mounts) the answer is always false and the folder is read.
bool hasNoSubfolders(int fd)
{
#ifdef __linux__
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_nlink != 2)
        return false;
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
#else
    (void)fd;
    return false;
#endif
}

struct Entry {
    std::string name;
    NativeFileSystem::Kind kind;
};

// All entries of the open folder `fd`, read before anything is done to them.
std::vector<Entry> entriesOf(int fd, const char* operation, const std::string& path)
{
    std::vector<Entry> entries;
    forEachEntry(fd, operation, path,
                 [&](const char* name, NativeFileSystem::Kind kind) { entries.push_back({name, kind}); });
    return entries;
}

// ---------------------------------------------------------------------------
// The attribute record

enum class RecordState { Present, Absent, Unsupported };

struct RecordRead {
    RecordState state = RecordState::Absent;
    std::optional<DosAttributeRecord> record;
};

// Reads user.DOSATTRIB of `path` (a link is not followed). A record that is
// there but cannot be understood is an error, so that it is never replaced.
// `raw`, when given, receives the record's bytes as stored.
RecordRead readRecord(const char* operation, const std::string& path, std::string* raw = nullptr)
{
    char small[256];
    std::string large;
    const char* data = small;
    ssize_t length = ::lgetxattr(path.c_str(), RecordName, small, sizeof small);
    while (length < 0 && errno == ERANGE) {
        const ssize_t needed = ::lgetxattr(path.c_str(), RecordName, nullptr, 0);
        if (needed < 0)
            break;
        large.resize(static_cast<std::size_t>(needed));
        length = ::lgetxattr(path.c_str(), RecordName, large.data(), large.size());
        data = large.data();
    }
    if (length < 0) {
        const int error = errno;
        if (error == ENODATA)
            return {RecordState::Absent, std::nullopt};
        if (error == ENOTSUP)
            return {RecordState::Unsupported, std::nullopt};
        fail(operation, path, error);
    }
    const std::string_view stored(data, static_cast<std::size_t>(length));
    auto record = DosAttributeRecord::parse(stored);
    if (!record)
        failBecause(operation, path, "the user.DOSATTRIB record has a form that cannot be read");
    if (raw)
        raw->assign(stored);
    return {RecordState::Present, std::move(record)};
}

// chmod without following a link at the end of the path. The kernel's
// fchmodat2 (Linux 6.6) does it in one call; glibc's fchmodat with
// AT_SYMLINK_NOFOLLOW goes through an O_PATH descriptor and /proc, four calls.
bool changeMode(const std::string& path, mode_t mode)
{
#ifdef __linux__
#ifdef SYS_fchmodat2
    constexpr long Fchmodat2 = SYS_fchmodat2;
#else
    constexpr long Fchmodat2 = 452; // the same number on every architecture
#endif
    static std::atomic<bool> kernelHasIt{true};
    if (kernelHasIt.load(std::memory_order_relaxed)) {
        if (::syscall(Fchmodat2, AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0)
            return true;
        if (errno == ENOSYS)
            kernelHasIt.store(false, std::memory_order_relaxed);
        else if (errno != EPERM) // EPERM may also come from a filter on new calls
            return false;
    }
#endif
    return ::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0;
}

// The process's file mode creation mask. Linux shows it in /proc without
// changing it; elsewhere it is set and put back at once.
mode_t creationMask()
{
#ifdef __linux__
    Descriptor status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (status.get() >= 0) {
        char buffer[4096];
        const ssize_t length = ::read(status.get(), buffer, sizeof buffer);
        if (length > 0) {
            const std::string_view text(buffer, static_cast<std::size_t>(length));
            const std::string_view key = "\nUmask:\t";
            const auto at = text.find(key);
            if (at != std::string_view::npos) {
                mode_t mask = 0;
                for (auto i = at + key.size(); i < text.size() && text[i] >= '0' && text[i] <= '7'; ++i)
                    mask = static_cast<mode_t>(mask * 8 + static_cast<mode_t>(text[i] - '0'));
                return mask & 0777;
            }
        }
    }
#endif
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The mode of a file whose read-only is cleared: a file that the owner can
// write keeps its mode; otherwise every class that can read it gets write
// permission back, as far as the creation mask allows, and the owner always.
mode_t writableMode(mode_t original)
{
    if ((original & S_IWUSR) != 0)
        return original;
    mode_t write = S_IWUSR;
    if ((original & S_IRGRP) != 0)
        write |= S_IWGRP;
    if ((original & S_IROTH) != 0)
        write |= S_IWOTH;
    return original | (write & ~creationMask()) | S_IWUSR;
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

struct stat regularFileStatus(const char* operation, const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        fail(operation, path, errno);
    if (!S_ISREG(st.st_mode))
        failBecause(operation, path, kindReason(kindOfMode(st.st_mode)));
    return st;
}

// ---------------------------------------------------------------------------
// Copying

constexpr const char* CopyOperation = "cannot copy";

// Copies one folder tree into another through descriptors, so that no link
// on either side is ever followed.
class TreeCopier {
public:
    TreeCopier(dev_t skipDevice, ino_t skipInode, std::vector<std::string>* leftOut)
        : m_skipDevice(skipDevice), m_skipInode(skipInode), m_leftOut(leftOut) {}

    void copyContent(int sourceFd, const std::string& sourcePath, int destinationFd,
                     const std::string& destinationPath, NativeFileSystem::CopyScope scope);

private:
    void copyFile(int sourceDir, const char* name, const std::string& sourcePath, int destinationDir,
                  const std::string& destinationPath);
    void copyLink(int sourceDir, const char* name, const std::string& sourcePath, int destinationDir,
                  const std::string& destinationPath);
    void copyFolder(int sourceDir, const char* name, const std::string& sourcePath, int destinationDir,
                    const std::string& destinationPath);
    void copyData(int in, int out, off_t size, const std::string& sourcePath);
    std::string freeTemporaryName(int destinationDir);

    dev_t m_skipDevice;
    ino_t m_skipInode;
    std::vector<std::string>* m_leftOut;
    unsigned m_temporaryCounter = 0;
    std::string m_buffer;
};

// Copies the attribute record from one open file or folder to another. A
// record that cannot be stored makes the copy fail, as the copy would lose
// its attributes.
void copyRecord(int in, int out, const std::string& destinationPath)
{
    char small[256];
    std::string large;
    const char* data = small;
    ssize_t length = ::fgetxattr(in, RecordName, small, sizeof small);
    while (length < 0 && errno == ERANGE) {
        const ssize_t needed = ::fgetxattr(in, RecordName, nullptr, 0);
        if (needed < 0)
            break;
        large.resize(static_cast<std::size_t>(needed));
        length = ::fgetxattr(in, RecordName, large.data(), large.size());
        data = large.data();
    }
    if (length < 0) {
        if (errno == ENODATA || errno == ENOTSUP)
            return;
        fail(CopyOperation, destinationPath, errno);
    }
    if (::fsetxattr(out, RecordName, data, static_cast<std::size_t>(length), 0) != 0)
        fail(CopyOperation, destinationPath, errno);
}

void TreeCopier::copyContent(int sourceFd, const std::string& sourcePath, int destinationFd,
                             const std::string& destinationPath, NativeFileSystem::CopyScope scope)
{
    for (const Entry& entry : entriesOf(sourceFd, CopyOperation, sourcePath)) {
        const char* name = entry.name.c_str();
        switch (entry.kind) {
        case NativeFileSystem::Kind::Folder:
            copyFolder(sourceFd, name, NativePath::join(sourcePath, name), destinationFd,
                       NativePath::join(destinationPath, name));
            break;
        case NativeFileSystem::Kind::RegularFile:
            if (scope == NativeFileSystem::CopyScope::WholeContent)
                copyFile(sourceFd, name, NativePath::join(sourcePath, name), destinationFd,
                         NativePath::join(destinationPath, name));
            break;
        case NativeFileSystem::Kind::SymbolicLink:
            if (scope == NativeFileSystem::CopyScope::WholeContent)
                copyLink(sourceFd, name, NativePath::join(sourcePath, name), destinationFd,
                         NativePath::join(destinationPath, name));
            break;
        case NativeFileSystem::Kind::Other:
            // FIFOs, devices and sockets are not copied, but named to the caller.
            if (m_leftOut && scope == NativeFileSystem::CopyScope::WholeContent)
                m_leftOut->push_back(NativePath::join(sourcePath, name));
            break;
        default:
            // Entries that went away meanwhile are not copied.
            break;
        }
    }
}

std::string TreeCopier::freeTemporaryName(int destinationDir)
{
    for (;;) {
        std::string name = ".nerika-copy-" + std::to_string(::getpid()) + "-" + std::to_string(++m_temporaryCounter);
        struct stat st;
        if (::fstatat(destinationDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return name;
    }
}

void TreeCopier::copyData(int in, int out, off_t size, const std::string& sourcePath)
{
    off_t copied = 0;
    bool inKernel = true;
    while (copied < size) {
        if (inKernel) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(size - copied), 0);
            if (n > 0) {
                copied += n;
                continue;
            }
            if (n == 0)
                return; // the file got shorter since it was examined
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF
                && errno != EPERM)
                fail(CopyOperation, sourcePath, errno);
            inKernel = false;
        }
        if (m_buffer.empty())
            m_buffer.resize(1 << 20);
        const ssize_t n = ::read(in, m_buffer.data(), m_buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(CopyOperation, sourcePath, errno);
        }
        if (n == 0)
            return;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, m_buffer.data() + written, static_cast<std::size_t>(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                fail(CopyOperation, sourcePath, errno);
            }
            written += w;
        }
        copied += n;
    }
}

void TreeCopier::copyFile(int sourceDir, const char* name, const std::string& sourcePath, int destinationDir,
                          const std::string& destinationPath)
{
    // O_NONBLOCK: should the entry have turned into a FIFO meanwhile, opening
    // it must not wait for a writer.
    Descriptor in(::openat(sourceDir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid())
        fail(CopyOperation, sourcePath, errno);
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        fail(CopyOperation, sourcePath, errno);
    if (!S_ISREG(st.st_mode)) {
        if (m_leftOut)
            m_leftOut->push_back(sourcePath);
        return;
    }

    // A new file gets its own name at once; an existing one (even a
    // read-only one) is replaced only when its copy is complete.
    std::string createdName = name;
    Descriptor out(::openat(destinationDir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool replacing = false;
    if (!out.valid() && errno == EEXIST) {
        createdName = freeTemporaryName(destinationDir);
        out = Descriptor(
            ::openat(destinationDir, createdName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        replacing = true;
    }
    if (!out.valid())
        fail(CopyOperation, destinationPath, errno);

    try {
        copyData(in.get(), out.get(), st.st_size, sourcePath);
        copyRecord(in.get(), out.get(), destinationPath);
        if (::fchmod(out.get(), st.st_mode & 0777) != 0)
            fail(CopyOperation, destinationPath, errno);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out.get(), times) != 0)
            fail(CopyOperation, destinationPath, errno);
        if (::close(out.release()) != 0)
            fail(CopyOperation, destinationPath, errno);
        if (replacing && ::renameat(destinationDir, createdName.c_str(), destinationDir, name) != 0)
            fail(CopyOperation, destinationPath, errno);
    } catch (...) {
        out.reset();
        ::unlinkat(destinationDir, createdName.c_str(), 0);
        throw;
    }
}

void TreeCopier::copyLink(int sourceDir, const char* name, const std::string& sourcePath, int destinationDir,
                          const std::string& destinationPath)
{
    struct stat st;
    if (::fstatat(sourceDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail(CopyOperation, sourcePath, errno);
    if (!S_ISLNK(st.st_mode))
        return;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 64) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(sourceDir, name, target.data(), target.size());
        if (n < 0)
            fail(CopyOperation, sourcePath, errno);
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }

    std::string createdName = name;
    bool replacing = false;
    if (::symlinkat(target.c_str(), destinationDir, name) != 0) {
        if (errno != EEXIST)
            fail(CopyOperation, destinationPath, errno);
        createdName = freeTemporaryName(destinationDir);
        if (::symlinkat(target.c_str(), destinationDir, createdName.c_str()) != 0)
            fail(CopyOperation, destinationPath, errno);
        replacing = true;
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // The times of a link are kept where the file system allows it.
    ::utimensat(destinationDir, createdName.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (replacing && ::renameat(destinationDir, createdName.c_str(), destinationDir, name) != 0) {
        const int error = errno;
        ::unlinkat(destinationDir, createdName.c_str(), 0);
        fail(CopyOperation, destinationPath, error);
    }
}

void TreeCopier::copyFolder(int sourceDir, const char* name, const std::string& sourcePath, int destinationDir,
                            const std::string& destinationPath)
{
    Descriptor in = openFolder(sourceDir, name);
    if (!in.valid())
        fail(CopyOperation, sourcePath, errno);
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        fail(CopyOperation, sourcePath, errno);
    // The destination may lie inside the source; it is not copied into itself.
    if (st.st_dev == m_skipDevice && st.st_ino == m_skipInode)
        return;

    const bool existed = ::mkdirat(destinationDir, name, 0700) != 0;
    if (existed && errno != EEXIST)
        fail(CopyOperation, destinationPath, errno);
    // An existing entry of that name must be a real folder: a link in the
    // destination is never followed.
    Descriptor out = openFolder(destinationDir, name);
    if (!out.valid())
        fail(CopyOperation, destinationPath, errno);
    if (existed) {
        // A folder that an earlier copy left read-only (it got its original's
        // rights) is filled again like any other: the owner gets the rights to
        // write into it back, and the original's rights are set at the end.
        struct stat existing;
        if (::fstat(out.get(), &existing) != 0)
            fail(CopyOperation, destinationPath, errno);
        if ((existing.st_mode & S_IRWXU) != S_IRWXU && ::fchmod(out.get(), (existing.st_mode & 07777) | S_IRWXU) != 0)
            fail(CopyOperation, destinationPath, errno);
    }

    copyRecord(in.get(), out.get(), destinationPath);
    copyContent(in.get(), sourcePath, out.get(), destinationPath, NativeFileSystem::CopyScope::WholeContent);
    // Permissions and times last: the content had to be written first, and
    // writing it changed the folder's times.
    if (::fchmod(out.get(), st.st_mode & (0777 | S_ISVTX)) != 0)
        fail(CopyOperation, destinationPath, errno);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.get(), times) != 0)
        fail(CopyOperation, destinationPath, errno);
}

// ---------------------------------------------------------------------------
// Removing

constexpr const char* RemoveOperation = "cannot remove";

// Opens a folder of the tree to be removed, giving the owner back the rights
// to read it, enter it and remove entries from it when they were taken away.
Descriptor openForRemoval(int dirFd, const char* name, const std::string& path)
{
    Descriptor fd = openFolder(dirFd, name);
    if (!fd.valid() && errno == EACCES) {
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
            && ::fchmodat(dirFd, name, (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
            fd = openFolder(dirFd, name);
        else
            errno = EACCES;
    }
    if (!fd.valid())
        fail(RemoveOperation, path, errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        fail(RemoveOperation, path, errno);
    if ((st.st_mode & S_IRWXU) != S_IRWXU && ::fchmod(fd.get(), (st.st_mode & 07777) | S_IRWXU) != 0)
        fail(RemoveOperation, path, errno);
    return fd;
}

void removeContent(int folderFd, const std::string& path)
{
    for (const Entry& entry : entriesOf(folderFd, RemoveOperation, path)) {
        const std::string entryPath = NativePath::join(path, entry.name);
        const bool isFolder = entry.kind == NativeFileSystem::Kind::Folder;
        if (isFolder) {
            Descriptor child = openForRemoval(folderFd, entry.name.c_str(), entryPath);
            removeContent(child.get(), entryPath);
            child.reset();
        }
        if (::unlinkat(folderFd, entry.name.c_str(), isFolder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            fail(RemoveOperation, entryPath, errno);
    }
}

} // namespace

// ---------------------------------------------------------------------------

NativeFileSystem::Status NativeFileSystem::status(const std::string& path) noexcept
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return {Kind::Missing, errno};
    return {kindOfMode(st.st_mode), 0};
}

void NativeFileSystem::listFolderUnsorted(const std::string& folder, std::vector<std::string>* files,
                                          std::vector<std::string>* folders)
{
    constexpr const char* operation = "cannot list";
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        fail(operation, folder, errno);
    if (!files && hasNoSubfolders(fd.get()))
        return;
    forEachEntry(fd.get(), operation, folder, [&](const char* name, Kind kind) {
        if (kind == Kind::RegularFile && files)
            files->emplace_back(name);
        else if (kind == Kind::Folder && folders)
            folders->emplace_back(name);
    });
}

std::uint32_t NativeFileSystem::readAttributes(const std::string& path)
{
    constexpr const char* operation = "cannot read the attributes of";
    const struct stat st = regularFileStatus(operation, path);
    const RecordRead read = readRecord(operation, path);
    std::uint32_t attributes = read.record ? read.record->attributes() : 0;
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= AttributeBits::ReadOnly;
    return attributes;
}

void NativeFileSystem::writeAttributes(const std::string& path, std::uint32_t attributes)
{
    constexpr const char* operation = "cannot change the attributes of";
    const struct stat st = regularFileStatus(operation, path);
    std::string storedRecord;
    const RecordRead read = readRecord(operation, path, &storedRecord);

    const std::uint32_t before = read.record ? read.record->attributes() : 0;
    DosAttributeRecord updated = read.record ? *read.record : DosAttributeRecord::textRecord(0);
    updated.replaceAttributeBits(attributes);
    bool writeRecord = updated.attributes() != before;
    if (read.state == RecordState::Unsupported) {
        // Without a record only read-only can be kept, as the permission.
        if ((updated.attributes() & ~AttributeBits::ReadOnly) != (before & ~AttributeBits::ReadOnly))
            fail(operation, path, ENOTSUP);
        writeRecord = false;
    }

    const mode_t original = st.st_mode & 07777;
    const mode_t wanted = (attributes & AttributeBits::ReadOnly) ? (original & ~AllWrite) : writableMode(original);
    mode_t current = original;

    if (writeRecord) {
        const std::string bytes = updated.serialize();
        if (::lsetxattr(path.c_str(), RecordName, bytes.data(), bytes.size(), 0) != 0) {
            int error = errno;
            // The kernel lets no one but a privileged user write user.*
            // attributes of a file without write permission: lift it for the
            // moment of the write.
            if ((error != EACCES && error != EPERM) || (original & S_IWUSR) != 0)
                fail(operation, path, error);
            if (!changeMode(path, original | S_IWUSR))
                fail(operation, path, error);
            current = original | S_IWUSR;
            if (::lsetxattr(path.c_str(), RecordName, bytes.data(), bytes.size(), 0) != 0) {
                error = errno;
                changeMode(path, original);
                fail(operation, path, error);
            }
        }
    }
    if (wanted != current && !changeMode(path, wanted)) {
        // Not the owner, for one: put the record back as it was, so that the
        // file does not read differently from what its permissions say.
        const int error = errno;
        if (writeRecord) {
            if (read.state == RecordState::Present)
                ::lsetxattr(path.c_str(), RecordName, storedRecord.data(), storedRecord.size(), 0);
            else
                ::lremovexattr(path.c_str(), RecordName);
        }
        if (current != original)
            changeMode(path, original);
        fail(operation, path, error);
    }
}

void NativeFileSystem::createFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) != 0)
        fail("cannot create", path, errno);
}

void NativeFileSystem::copyTree(const std::string& source, const std::string& destination, CopyScope scope,
                                std::vector<std::string>* leftOut)
{
    Descriptor in(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid())
        fail(CopyOperation, source, errno);
    Descriptor out(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!out.valid())
        fail(CopyOperation, destination, errno);
    struct stat sourceStatus;
    struct stat destinationStatus;
    if (::fstat(in.get(), &sourceStatus) != 0)
        fail(CopyOperation, source, errno);
    if (::fstat(out.get(), &destinationStatus) != 0)
        fail(CopyOperation, destination, errno);
    if (sourceStatus.st_dev == destinationStatus.st_dev && sourceStatus.st_ino == destinationStatus.st_ino)
        failBecause(CopyOperation, destination, "source and destination are the same folder");

    TreeCopier copier(destinationStatus.st_dev, destinationStatus.st_ino, leftOut);
    copier.copyContent(in.get(), source, out.get(), destination, scope);
}

void NativeFileSystem::removeTree(const std::string& path)
{
    Descriptor fd = openForRemoval(AT_FDCWD, path.c_str(), path);
    removeContent(fd.get(), path);
    fd.reset();
    if (::rmdir(path.c_str()) != 0)
        fail(RemoveOperation, path, errno);
}

} // namespace nerika
