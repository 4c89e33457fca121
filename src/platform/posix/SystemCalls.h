#pragma once

// The system calls of the POSIX backend, gathered in one table of function
// pointers. Production code calls through systemCalls(); a test swaps single
// entries for the time of a ScopedSystemCall and so reaches error branches
// (a full disk, a run out of descriptors, a record that grows between two
// reads) that a real file system does not produce on demand.

#include <cstddef>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace nerika::posix {

struct SystemCalls {
    int (*openat)(int dirFd, const char* name, int flags, mode_t mode);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat* st);
    int (*fstatat)(int dirFd, const char* name, struct stat* st, int flags);
    off_t (*lseek)(int fd, off_t offset, int whence);
    // Reads directory entries of an open folder (getdents64 on Linux).
    ssize_t (*readEntries)(int fd, void* buffer, std::size_t size);
    ssize_t (*fgetxattr)(int fd, const char* name, void* value, std::size_t size);
    int (*fsetxattr)(int fd, const char* name, const void* value, std::size_t size, int flags);
    int (*fremovexattr)(int fd, const char* name);
    // Path-taking forms, used only on /proc/self/fd/N of a descriptor that
    // could not be opened for reading.
    ssize_t (*getxattr)(const char* path, const char* name, void* value, std::size_t size);
    int (*setxattr)(const char* path, const char* name, const void* value, std::size_t size, int flags);
    int (*removexattr)(const char* path, const char* name);
    // The record of `name` in the open folder `dirFd`, without following a
    // link (getxattrat, Linux 6.13); ENOSYS where the kernel lacks it.
    ssize_t (*getxattrat)(int dirFd, const char* name, const char* attribute, void* value, std::size_t size);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchmodat)(int dirFd, const char* name, mode_t mode, int flags);
    int (*mkdirat)(int dirFd, const char* name, mode_t mode);
    int (*unlinkat)(int dirFd, const char* name, int flags);
    int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
    ssize_t (*read)(int fd, void* buffer, std::size_t size);
    ssize_t (*write)(int fd, const void* buffer, std::size_t size);
    ssize_t (*copyFileRange)(int in, int out, std::size_t size);
    ssize_t (*readlinkat)(int dirFd, const char* name, char* buffer, std::size_t size);
    int (*symlinkat)(const char* target, int dirFd, const char* name);
    int (*futimens)(int fd, const struct timespec times[2]);
    int (*utimensat)(int dirFd, const char* name, const struct timespec times[2], int flags);
#ifdef __linux__
    int (*fstatfs)(int fd, struct statfs* fs);
#endif
    int (*flock)(int fd, int operation);
    int (*ioctl)(int fd, unsigned long request, void* argument);
    // syncfs on Linux; elsewhere sync() of everything.
    int (*syncfs)(int fd);
    // Asks /proc/self/mountinfo whether the mount table changed.
    int (*poll)(struct pollfd* fds, nfds_t count, int timeout);
    int (*fsync)(int fd);
    int (*fdatasync)(int fd);
    // A copy of `fd` numbered `lowest` or above, closed on exec
    // (fcntl F_DUPFD_CLOEXEC).
    int (*duplicate)(int fd, int lowest);
    mode_t (*umask)(mode_t mask);
    // The soft and hard limits of open files (getrlimit RLIMIT_NOFILE).
    int (*openFilesLimit)(struct rlimit* limit);
    int (*pipe2)(int fds[2], int flags);
};

// The table in use: the real calls unless a test has swapped some.
SystemCalls& systemCalls() noexcept;

// The table of the real calls.
const SystemCalls& realSystemCalls() noexcept;

// Replaces one entry of the table until the guard goes out of scope:
//   ScopedSystemCall guard(&SystemCalls::fsetxattr, +[](...) { errno = ENOSPC; return -1; });
template <typename Function>
class ScopedSystemCall {
public:
    ScopedSystemCall(Function SystemCalls::*entry, Function replacement) noexcept
        : m_entry(entry)
        , m_saved(systemCalls().*entry)
    {
        systemCalls().*m_entry = replacement;
    }
    ScopedSystemCall(const ScopedSystemCall&) = delete;
    ScopedSystemCall& operator=(const ScopedSystemCall&) = delete;
    ~ScopedSystemCall() { systemCalls().*m_entry = m_saved; }

private:
    Function SystemCalls::*m_entry;
    Function m_saved;
};

template <typename Function>
ScopedSystemCall(Function SystemCalls::*, Function) -> ScopedSystemCall<Function>;

} // namespace nerika::posix
