/*
 * Supplies the functions behind the table's entries and holds two tables: the constant real one
 * and a mutable copy that systemCalls() hands out. Entries are the C library's own functions where
 * the signature fits, and thin wrappers where a call is variadic, Linux-only or made by number.
 * The mutable table is shared by all threads and has no lock, so an entry may be swapped only
 * while no other thread calls through it.
 */
#include "platform/posix/SystemCalls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace nerika::posix {

namespace {

int realOpenat(int dirFd, const char* name, int flags, mode_t mode)
{
    return ::openat(dirFd, name, flags, mode);
}

ssize_t realReadEntries(int fd, void* buffer, std::size_t size)
{
#ifdef __linux__
    return ::getdents64(fd, buffer, size);
#else
    (void)fd;
    (void)buffer;
    (void)size;
    errno = ENOSYS;
    return -1;
#endif
}

ssize_t realGetxattrat(int dirFd, const char* name, const char* attribute, void* value, std::size_t size)
{
#if defined(__linux__)
#ifdef SYS_getxattrat
    constexpr long Getxattrat = SYS_getxattrat;
#else
    constexpr long Getxattrat = 464; // the same number on every architecture
#endif
    // The kernel reads this block by layout: a 64-bit address, then two 32-bit fields, 16 bytes in
    // all. Its size is passed as the last argument, so order and widths must stay.
    struct {
        unsigned long long value;
        unsigned int size;
        unsigned int flags;
    } arguments{reinterpret_cast<unsigned long long>(value), static_cast<unsigned int>(size), 0};
    return ::syscall(Getxattrat, dirFd, name, AT_SYMLINK_NOFOLLOW, attribute, &arguments, sizeof arguments);
#else
    (void)dirFd;
    (void)name;
    (void)attribute;
    (void)value;
    (void)size;
    errno = ENOSYS;
    return -1;
#endif
}

// chmod without following a link at the end of the name. The kernel's
// fchmodat2 (Linux 6.6) does it in one call; the C library's fchmodat with
// AT_SYMLINK_NOFOLLOW may go through an O_PATH descriptor and /proc.
int realFchmodat(int dirFd, const char* name, mode_t mode, int flags)
{
#ifdef __linux__
    constexpr long Fchmodat2 = 452; // the same number on every architecture
    // Cleared for the whole process once the kernel answers ENOSYS. Relaxed order is enough, as a
    // thread that still reads true only makes one more failing call.
    static std::atomic<bool> kernelHasIt{true};
    if ((flags & AT_SYMLINK_NOFOLLOW) != 0 && kernelHasIt.load(std::memory_order_relaxed)) {
        if (::syscall(Fchmodat2, dirFd, name, mode, flags) == 0)
            return 0;
        if (errno == ENOSYS)
            kernelHasIt.store(false, std::memory_order_relaxed);
        else if (errno != EPERM) // EPERM may also come from a filter on new calls
            return -1;
    }
#endif
    return ::fchmodat(dirFd, name, mode, flags);
}

ssize_t realCopyFileRange(int in, int out, std::size_t size)
{
#ifdef __linux__
    // Null offsets make the kernel use and advance both descriptors' own positions, so repeated
    // calls carry on where the last one stopped.
    return ::copy_file_range(in, nullptr, out, nullptr, size, 0);
#else
    (void)in;
    (void)out;
    (void)size;
    errno = ENOSYS;
    return -1;
#endif
}

int realIoctl(int fd, unsigned long request, void* argument)
{
    return ::ioctl(fd, request, argument);
}

int realSyncfs(int fd)
{
#ifdef __linux__
    return ::syncfs(fd);
#else
    (void)fd;
    ::sync();
    return 0;
#endif
}

int realDuplicate(int fd, int lowest)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, lowest);
}

int realOpenFilesLimit(struct rlimit* limit)
{
    return ::getrlimit(RLIMIT_NOFILE, limit);
}

// Filled by position: the order must match the fields of SystemCalls, and the compiler does not
// catch two swapped entries of one type, such as fsync and fdatasync.
constexpr SystemCalls Real{
    realOpenat,
    ::close,
    ::fstat,
    ::fstatat,
    ::lseek,
    realReadEntries,
    ::fgetxattr,
    ::fsetxattr,
    ::fremovexattr,
    ::getxattr,
    ::setxattr,
    ::removexattr,
    realGetxattrat,
    ::fchmod,
    realFchmodat,
    ::mkdirat,
    ::unlinkat,
    ::renameat,
    ::read,
    ::write,
    realCopyFileRange,
    ::readlinkat,
    ::symlinkat,
    ::futimens,
    ::utimensat,
#ifdef __linux__
    ::fstatfs,
#endif
    ::flock,
    realIoctl,
    realSyncfs,
    ::poll,
    ::fsync,
    ::fdatasync,
    realDuplicate,
    ::umask,
    realOpenFilesLimit,
    ::pipe2,
};

SystemCalls inUse = Real;

} // namespace

SystemCalls& systemCalls() noexcept
{
    return inUse;
}

const SystemCalls& realSystemCalls() noexcept
{
    return Real;
}

} // namespace nerika::posix
