#pragma once

// What the parts of the POSIX backend (listing, attribute records, copy,
// remove) share: descriptors, failures, directory entries and the walk that
// reaches every folder from the root one component at a time.

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "platform/Failure.h"
#include "platform/NativeFileSystem.h"
#include "platform/posix/SystemCalls.h"

namespace nerika::posix {

[[noreturn]] void fail(Failure::Operation operation, const std::string& path, int error);
[[noreturn]] void failBecause(Failure::Operation operation, const std::string& path, Failure::Reason reason,
                              std::string detail = {});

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
        if (m_fd >= 0) {
            const int saved = errno;
            systemCalls().close(m_fd);
            errno = saved;
        }
        m_fd = -1;
    }

private:
    int m_fd;
};

NativeFileSystem::Kind kindOfMode(mode_t mode);
// Is a symbolic link, is a folder, is not a regular file.
Failure::Reason kindReason(NativeFileSystem::Kind kind);

struct Entry {
    std::string name;
    NativeFileSystem::Kind kind;
};

// Every entry of the open folder `fd` but "." and "..", read from its start.
std::vector<Entry> entriesOf(int fd, Failure::Operation operation, const std::string& path);

// ---------------------------------------------------------------------------
// The walk. Every folder is reached from the root ("/", or the working
// folder for a relative path) by openat of one component at a time with
// O_NOFOLLOW | O_DIRECTORY, so a symbolic link anywhere on the way is refused
// and no whole path is ever handed to the kernel. Each thread keeps the
// descriptors of the last folder reached per purpose (a bounded number of
// them, however deep the folder), so that neighbouring paths cost one openat
// or none. Descriptors handed out are borrowed: valid until the next walk of
// the same purpose on the same thread.

enum class Purpose {
    // Listing, status and reading attributes (a collection).
    Collect,
    // Changing attributes.
    Change,
    // The two sides of a copy.
    CopySource,
    CopyDestination,
    // Removing a tree.
    Remove,
};

// The open folder at `path`. Failures carry the path up to the component
// that failed ("is a symbolic link", "is not a folder", or the system's error).
// A folder at a level (counted from 1 below the root) of at least
// `repairFrom` whose owner took away their own rights to read or enter it
// gets them back on the way (for removing a tree).
inline constexpr std::size_t NoRepair = static_cast<std::size_t>(-1);
int folderAt(Purpose purpose, std::string_view path, Failure::Operation operation, std::size_t repairFrom = NoRepair);

// The folder at `path`, walked as folderAt walks, in a descriptor of its own
// that no walk keeps: for a holder of a folder across many walks.
Descriptor openFolder(std::string_view path, Failure::Operation operation);

// The number of components of a path ("/a/b": 2).
std::size_t depthOf(std::string_view path);

// The open folder holding the last component of `path`, and that component.
// `name` is empty for a root.
struct Place {
    int folder;
    std::string name;
};
Place placeOf(Purpose purpose, std::string_view path, Failure::Operation operation);

// Closes every descriptor that the walks of this thread keep; the walks of
// the other threads drop theirs at their next walk (as after forgetCaches).
void forgetFolders() noexcept;

// Grows by one at every forgetCaches (and forgetFolders): what was learnt of
// the tree under an older value is not trusted any more.
unsigned currentWalkGeneration() noexcept;

// What `ask` (returning a std::optional) answers for the volume of
// `device`. Each caller keeps on its thread the answer for the device it saw
// last, until the walks start afresh (a volume mounted meanwhile may have got
// the device number of one that went) or `forgets` changes; no answer is
// never kept.
template <typename Ask>
auto answerForDevice(dev_t device, unsigned forgets, Ask&& ask) -> decltype(ask())
{
    struct Seen {
        bool valid = false;
        dev_t device = 0;
        unsigned walks = 0;
        unsigned forgets = 0;
        typename decltype(ask())::value_type answer{};
    };
    thread_local Seen seen;
    const unsigned walks = currentWalkGeneration();
    if (seen.valid && seen.device == device && seen.walks == walks && seen.forgets == forgets)
        return seen.answer;
    auto answer = ask();
    if (answer)
        seen = {true, device, walks, forgets, *answer};
    return answer;
}

// Reads the creation mask afresh at its next use (it is read once, as the
// program never changes it; for tests that set one).
void forgetCreationMask() noexcept;
// The process's file mode creation mask, read once.
mode_t creationMask();

// openat through the table, making room by dropping the walks' kept
// descriptors when the process has run out of them, and trying once more.
int openWithRoom(int dirFd, const char* name, int flags, mode_t mode = 0);

// ---------------------------------------------------------------------------
// The attribute record user.DOSATTRIB

inline constexpr const char* RecordName = "user.DOSATTRIB";

// Reads a value whose size is not known beforehand through `get(buffer,
// size)` (an xattr getter): a first read into a buffer on the stack (a short
// value then fits the string's own room, with no allocation), and on ERANGE
// the size asked and the read repeated, as often as the value grew meanwhile.
// Returns the length, or -1 with errno set.
template <typename Get>
ssize_t readGrowingValue(Get&& get, std::string& value)
{
    char first[256];
    ssize_t length = get(first, sizeof first);
    if (length >= 0) {
        value.assign(first, static_cast<std::size_t>(length));
        return length;
    }
    while (length < 0 && errno == ERANGE) {
        const ssize_t needed = get(nullptr, 0);
        if (needed < 0)
            return -1;
        value.resize(static_cast<std::size_t>(needed) + 64);
        length = get(value.data(), value.size());
    }
    value.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return length;
}

} // namespace nerika::posix
