#include "ScopedImmutableFile.h"

#include <cerrno>
#include <utility>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace nerika::test {

namespace {

#ifdef __linux__
// Sets or clears the flag; only calls that a forked child may make.
bool setImmutable(const char* path, bool immutable)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
#endif

} // namespace

ScopedImmutableFile::ScopedImmutableFile(std::string path) : m_path(std::move(path))
{
#ifdef __linux__
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t guard = ::fork();
    if (guard == 0) {
        // The guard: it keeps only the reading end, whose end of file comes
        // when this object goes or its process ends, however it ends.
        for (int fd = 0; fd < 1024; ++fd) {
            if (fd != fds[0])
                ::close(fd);
        }
        char byte;
        while (::read(fds[0], &byte, 1) != 0) {
        }
        setImmutable(m_path.c_str(), false);
        ::_exit(0);
    }
    ::close(fds[0]);
    if (guard < 0) {
        ::close(fds[1]);
        return;
    }
    m_guard = guard;
    m_guardPipe = fds[1];
    m_set = setImmutable(m_path.c_str(), true);
#endif
}

ScopedImmutableFile::~ScopedImmutableFile()
{
#ifdef __linux__
    if (m_set)
        setImmutable(m_path.c_str(), false);
    if (m_guardPipe >= 0)
        ::close(m_guardPipe);
    if (m_guard > 0) {
        int status = 0;
        while (::waitpid(m_guard, &status, 0) < 0 && errno == EINTR) {
        }
    }
#endif
}

} // namespace nerika::test
