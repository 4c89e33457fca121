// nerika-floor-walk walk|filter|change|checked-change FOLDER: the least that listing,
// filtering by the hidden bit and setting the hidden bit of every regular file
// below FOLDER must do, on as many threads as the process may run on (its
// affinity mask, at most 16), the floor that bench/compare-floor.sh holds
// nerika-cli against:
//
//   walk    openat and getdents64 by folder descriptors, links not followed
//   filter  the walk, plus fstatat and getxattrat (user.DOSATTRIB) per file
//   change  the walk, plus openat, fgetxattr, fsetxattr (the hidden bit added,
//           only where it is missing) and close per file
//   checked-change  the change as nerika-cli must make it safely: also flock
//           (no other run changes the file meanwhile), fstat (still a
//           regular file, its permission) and a second fgetxattr after the
//           write (the volume kept it), compared with what was written
//
// Each thread takes a folder from a shared stack and walks it; the subfolders
// it meets go on the stack while it is short, and are walked by the same
// thread, whole subtrees at once, when it is long. Prints the number of files
// (walk), of hidden files (filter) or of files written (change).

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* RecordName = "user.DOSATTRIB";
constexpr std::uint32_t Hidden = 0x2;
// More folders than this waiting: a thread walks what it meets itself.
constexpr std::size_t StackShort = 64;

enum class Work { Walk, Filter, Change, CheckedChange };

struct Dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

ssize_t getxattrat(int folder, const char* name, char* value, std::size_t size)
{
    XattrArgs args{reinterpret_cast<std::uint64_t>(value), static_cast<std::uint32_t>(size), 0};
    return ::syscall(SYS_getxattrat, folder, name, AT_SYMLINK_NOFOLLOW, RecordName, &args, sizeof args);
}

std::uint32_t wordOf(const char* value, ssize_t length)
{
    if (length <= 0)
        return 0;
    char text[64];
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1);
    std::memcpy(text, value, n);
    text[n] = '\0';
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16));
}

class Walker {
public:
    explicit Walker(Work work)
        : m_work(work)
    {
    }

    void push(int fd)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stack.push_back(fd);
        }
        m_waits.notify_one();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_stack.empty()) {
                if (m_busy == 0) {
                    m_waits.notify_all();
                    return;
                }
                m_waits.wait(lock);
                continue;
            }
            const int fd = m_stack.back();
            m_stack.pop_back();
            ++m_busy;
            lock.unlock();
            walk(fd);
            lock.lock();
            --m_busy;
        }
    }

    long count() const { return m_count.load(); }
    long failed() const { return m_failed.load(); }

private:
    bool stackShort()
    {
        const std::lock_guard lock(m_mutex);
        return m_stack.size() < StackShort;
    }

    void walk(int fd)
    {
        alignas(8) char buffer[32 * 1024];
        // The subfolders this thread walks itself, opened one at a time.
        std::vector<std::string> mine;
        long counted = 0;
        for (;;) {
            const long length = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (long offset = 0; offset < length;) {
                const auto* entry = reinterpret_cast<const Dirent64*>(buffer + offset);
                offset += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                if (entry->d_type == DT_DIR) {
                    if (!stackShort()) {
                        mine.emplace_back(name);
                        continue;
                    }
                    const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (sub < 0)
                        ++m_failed;
                    else
                        push(sub);
                } else if (entry->d_type == DT_REG) {
                    counted += file(fd, name);
                }
            }
        }
        m_count += counted;
        for (const std::string& name : mine) {
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                ++m_failed;
            else
                walk(sub);
        }
        ::close(fd);
    }

    long file(int folder, const char* name)
    {
        char value[256];
        switch (m_work) {
        case Work::Walk:
            return 1;
        case Work::Filter: {
            struct stat st;
            if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ++m_failed;
                return 0;
            }
            const ssize_t length = getxattrat(folder, name, value, sizeof value);
            return (wordOf(value, length) & Hidden) != 0 ? 1 : 0;
        }
        case Work::Change:
        case Work::CheckedChange: {
            const bool checked = m_work == Work::CheckedChange;
            const int fd = ::openat(folder, name,
                                    checked ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                                            : O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                ++m_failed;
                return 0;
            }
            if (checked) {
                struct stat st;
                if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                    ++m_failed;
                    ::close(fd);
                    return 0;
                }
            }
            const std::uint32_t word = wordOf(value, ::fgetxattr(fd, RecordName, value, sizeof value));
            long written = 0;
            if ((word & Hidden) == 0) {
                const int length = std::snprintf(value, sizeof value, "0x%x", word | Hidden);
                if (::fsetxattr(fd, RecordName, value, static_cast<std::size_t>(length), 0) != 0) {
                    ++m_failed;
                } else if (checked) {
                    char kept[sizeof value];
                    const ssize_t keptLength = ::fgetxattr(fd, RecordName, kept, static_cast<std::size_t>(length) + 1);
                    if (keptLength == length && std::memcmp(kept, value, static_cast<std::size_t>(length)) == 0)
                        written = 1;
                    else
                        ++m_failed;
                } else {
                    written = 1;
                }
            }
            ::close(fd);
            return written;
        }
        }
        return 0;
    }

    const Work m_work;
    std::mutex m_mutex;
    std::condition_variable m_waits;
    std::vector<int> m_stack;
    unsigned m_busy = 0;
    std::atomic<long> m_count{0};
    std::atomic<long> m_failed{0};
};

unsigned threadsOfProcess()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) != 0)
        return 1;
    return static_cast<unsigned>(std::clamp(CPU_COUNT(&mask), 1, 16));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: nerika-floor-walk walk|filter|change|checked-change FOLDER\n");
        return 2;
    }
    Work work = Work::Walk;
    if (std::strcmp(argv[1], "filter") == 0)
        work = Work::Filter;
    else if (std::strcmp(argv[1], "change") == 0)
        work = Work::Change;
    else if (std::strcmp(argv[1], "checked-change") == 0)
        work = Work::CheckedChange;
    else if (std::strcmp(argv[1], "walk") != 0) {
        std::fprintf(stderr, "usage: nerika-floor-walk walk|filter|change|checked-change FOLDER\n");
        return 2;
    }
    const int root = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[2]);
        return 1;
    }
    Walker walker(work);
    walker.push(root);
    std::vector<std::thread> threads;
    const unsigned count = threadsOfProcess();
    for (unsigned i = 1; i < count; ++i)
        threads.emplace_back(&Walker::run, &walker);
    walker.run();
    for (std::thread& thread : threads)
        thread.join();
    std::printf("%ld\n", walker.count());
    if (walker.failed() != 0) {
        std::fprintf(stderr, "nerika-floor-walk: %ld calls failed\n", walker.failed());
        return 1;
    }
    return 0;
}
