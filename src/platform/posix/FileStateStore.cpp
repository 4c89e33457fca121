#include "platform/FileStateStore.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include "platform/AttributeBits.h"
#include "platform/DosAttributeRecord.h"
#include "platform/FileSystemError.h"
#include "platform/NativeFileSystem.h"
#include "platform/posix/AttributeStore.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika {

namespace {

constexpr const char* ReadOperation = "cannot read the state of";
constexpr const char* RestoreOperation = "cannot restore the state of";

// Samba's and Wine's record, kept by every volume with user extended attributes.
constexpr const char* DosRecord = "user.DOSATTRIB";

[[noreturn]] void fail(const char* operation, const std::string& path, int error)
{
    throw FileSystemError(operation, path, error, std::system_category().message(error));
}

// One open regular file: readable where that is allowed, a path-only
// descriptor (reached again through /proc) where it is not.
class OpenFile {
public:
    OpenFile(const char* operation, const std::string& path, const std::string& startFolder) : m_path(path)
    {
        // The start folder is opened as named (a link above the tree is the
        // user's own choice); below it no link is followed.
        std::string below = path;
        if (!startFolder.empty() && path.size() > startFolder.size() && path.starts_with(startFolder)
            && (startFolder.back() == '/' || path[startFolder.size()] == '/')) {
            m_start = ::open(startFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (m_start < 0)
                failClosing(operation, startFolder, errno);
            below = path.substr(startFolder.size());
            while (below.starts_with('/'))
                below.erase(0, 1);
        }
        m_fd = openNoLinks(below, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0 && (errno == EACCES || errno == EPERM)) {
            m_fd = openNoLinks(below, O_PATH | O_NOFOLLOW | O_CLOEXEC);
            m_pathOnly = true;
        }
        if (m_fd < 0)
            failClosing(operation, path, errno);
        if (::fstat(m_fd, &m_status) != 0)
            failClosing(operation, path, errno);
        if (!S_ISREG(m_status.st_mode))
        {
            closeAll();
            throw FileSystemError(operation, path, 0, "is not a regular file");
        }
        m_proc = "/proc/self/fd/" + std::to_string(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { closeAll(); }

    const struct stat& status() const noexcept { return m_status; }

    // The file as the volume's store reaches it.
    posix::StoreFile storeFile() const noexcept
    {
        return {m_fd, m_pathOnly ? m_proc.c_str() : nullptr, m_status.st_dev};
    }

    // The record's bytes; nothing when the file has none or the volume keeps
    // none (then `unsupported`, when given, is set).
    std::optional<std::string> get(const char* operation, const char* name, bool* unsupported = nullptr) const
    {
        std::string value(256, '\0');
        for (;;) {
            const ssize_t n = m_pathOnly ? ::getxattr(m_proc.c_str(), name, value.data(), value.size())
                                         : ::fgetxattr(m_fd, name, value.data(), value.size());
            if (n >= 0) {
                value.resize(static_cast<std::size_t>(n));
                return value;
            }
            if (errno == ENOTSUP && unsupported)
                *unsupported = true;
            if (errno == ENODATA || errno == ENOTSUP)
                return std::nullopt;
            if (errno != ERANGE)
                fail(operation, m_path, errno);
            const ssize_t needed = m_pathOnly ? ::getxattr(m_proc.c_str(), name, nullptr, 0)
                                              : ::fgetxattr(m_fd, name, nullptr, 0);
            if (needed < 0)
                fail(operation, m_path, errno);
            value.assign(static_cast<std::size_t>(needed) + 1, '\0');
        }
    }

    int set(const char* name, const std::string& bytes) const
    {
        const int result = m_pathOnly ? ::setxattr(m_proc.c_str(), name, bytes.data(), bytes.size(), 0)
                                      : ::fsetxattr(m_fd, name, bytes.data(), bytes.size(), 0);
        return result == 0 ? 0 : errno;
    }

    int remove(const char* name) const
    {
        const int result = m_pathOnly ? ::removexattr(m_proc.c_str(), name) : ::fremovexattr(m_fd, name);
        return result == 0 || errno == ENODATA ? 0 : errno;
    }

    int changeMode(mode_t mode) const
    {
        const int result = m_pathOnly ? ::chmod(m_proc.c_str(), mode) : ::fchmod(m_fd, mode);
        return result == 0 ? 0 : errno;
    }

private:
    void closeAll() noexcept
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_start >= 0)
            ::close(m_start);
        m_fd = m_start = -1;
    }

    [[noreturn]] void failClosing(const char* operation, const std::string& path, int error)
    {
        closeAll();
        fail(operation, path, error);
    }

    // Opens `path` (relative to the start folder when there is one) refusing
    // a symbolic link anywhere in it where the kernel can (openat2), and at
    // its last component everywhere.
    int openNoLinks(const std::string& path, int flags) const
    {
        const int base = m_start >= 0 ? m_start : AT_FDCWD;
#if defined(__linux__) && defined(SYS_openat2)
        // Threads may ask at once: the answer is kept in an atomic.
        static std::atomic<bool> kernelHasIt{true};
        if (kernelHasIt.load(std::memory_order_relaxed)) {
            open_how how{};
            how.flags = static_cast<unsigned long long>(flags);
            how.resolve = RESOLVE_NO_SYMLINKS | (m_start >= 0 ? RESOLVE_BENEATH : 0);
            const long fd = ::syscall(SYS_openat2, base, path.c_str(), &how, sizeof how);
            if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG))
                return static_cast<int>(fd);
            if (errno == ENOSYS)
                kernelHasIt.store(false, std::memory_order_relaxed);
        }
#endif
        return ::openat(base, path.c_str(), flags);
    }

    std::string m_path;
    std::string m_proc;
    int m_fd = -1;
    int m_start = -1;
    bool m_pathOnly = false;
    struct stat m_status {};
};

// The record that the volume's store keeps the bits in, where it is one: the
// only record that a change of attributes writes, and so the only one that
// is read and put back.
template <typename Visit>
void forEachRecordName(const OpenFile& file, Visit&& visit)
{
    const posix::StoreKind kind = posix::storeKindOf(file.storeFile());
    if (kind == posix::StoreKind::DosRecord)
        visit(DosRecord);
    else if (const char* name = posix::volumeWordName(kind))
        visit(name);
}

} // namespace

namespace {

// A record read relative to the folder that holds the file, not following a
// link (getxattrat, Linux 6.13). Nothing when the kernel lacks the call.
std::atomic<bool> kernelHasGetxattrat{true};

enum class RecordAt { Present, Absent, Unsupported, NoKernelSupport };

RecordAt recordAt(int folder, const std::string& name, const char* record, std::string& bytes, const std::string& path)
{
    bytes.resize(256);
    for (;;) {
        const ssize_t n = posix::systemCalls().getxattrat(folder, name.c_str(), record, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.resize(static_cast<std::size_t>(n));
            return RecordAt::Present;
        }
        if (errno == ENODATA)
            return RecordAt::Absent;
        if (errno == ENOTSUP)
            return RecordAt::Unsupported;
        if (errno == ENOSYS) {
            kernelHasGetxattrat.store(false, std::memory_order_relaxed);
            return RecordAt::NoKernelSupport;
        }
        if (errno != ERANGE)
            fail(ReadOperation, path, errno);
        bytes.resize(bytes.size() * 4);
    }
}

// Reads the state through the walk's folder (kept from one file to the next)
// with calls relative to it, and the four bits from those same bytes by the
// rules of the volume's store; false when the kernel cannot do that.
bool readBelowFolder(const std::string& path, FileState& state)
{
    if (!kernelHasGetxattrat.load(std::memory_order_relaxed))
        return false;
    const posix::Place place = posix::placeOf(posix::Purpose::Collect, path, ReadOperation);
    if (place.name.empty())
        throw FileSystemError(ReadOperation, path, 0, "is a folder");
    struct stat st;
    if (posix::systemCalls().fstatat(place.folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail(ReadOperation, path, errno);
    if (!S_ISREG(st.st_mode))
        throw FileSystemError(ReadOperation, path, 0, posix::kindReason(posix::kindOfMode(st.st_mode)));
    state.permissions = st.st_mode & 07777;
    // The folder stands for its volume in finding the store, as the store's own read does.
    const posix::StoreKind kind = posix::storeKindOf(posix::StoreFile{place.folder, nullptr, st.st_dev});
    std::string bytes;
    switch (kind) {
    case posix::StoreKind::DosRecord: {
        const RecordAt found = recordAt(place.folder, place.name, DosRecord, bytes, path);
        if (found == RecordAt::NoKernelSupport)
            return false;
        std::optional<DosAttributeRecord> record;
        if (found == RecordAt::Present) {
            record = DosAttributeRecord::parse(bytes);
            if (!record)
                throw FileSystemError(ReadOperation, path, 0, "the user.DOSATTRIB record has a form that cannot be read");
            state.records.push_back({DosRecord, std::move(bytes)});
        }
        state.attributes = posix::dosRecordWord(record, st.st_mode) & AttributeBits::All;
        return true;
    }
    case posix::StoreKind::Ntfs:
    case posix::StoreKind::SmbMount: {
        const char* name = posix::volumeWordName(kind);
        const RecordAt found = recordAt(place.folder, place.name, name, bytes, path);
        if (found == RecordAt::NoKernelSupport)
            return false;
        if (found != RecordAt::Present || bytes.size() != 4)
            fail(ReadOperation, path, found == RecordAt::Present ? EIO : ENODATA);
        unsigned char word[4];
        for (std::size_t i = 0; i < 4; ++i)
            word[i] = static_cast<unsigned char>(bytes[i]);
        state.attributes = posix::volumeWordOf(kind, word) & AttributeBits::All;
        state.records.push_back({name, std::move(bytes)});
        return true;
    }
    case posix::StoreKind::Fat:
        // The bits live in the directory entry: nothing to keep but them.
        state.attributes = NativeFileSystem::readAttributes(path) & AttributeBits::All;
        return true;
    }
    return false;
}

} // namespace

FileState FileStateStore::read(const std::string& path, const std::string& startFolder)
{
    FileState state;
    if (readBelowFolder(path, state))
        return state;
    state = FileState{};
    {
        const OpenFile file(ReadOperation, path, startFolder);
        state.permissions = file.status().st_mode & 07777;
        forEachRecordName(file, [&](const char* name) {
            if (std::optional<std::string> bytes = file.get(ReadOperation, name))
                state.records.push_back({name, std::move(*bytes)});
        });
    }
    // The bits as the volume's own store reads them.
    state.attributes = NativeFileSystem::readAttributes(path) & AttributeBits::All;
    return state;
}

void FileStateStore::restore(const std::string& path, const FileState& state, const std::string& startFolder)
{
    {
        const OpenFile file(RestoreOperation, path, startFolder);
        const mode_t current = file.status().st_mode & 07777;
        bool writable = (current & S_IWUSR) != 0;
        // Without write permission an ordinary user may not write user.*
        // records: the permission is lifted for the moment, and set as it
        // was recorded at the end.
        bool lifted = false;
        const auto write = [&](const auto& operation) {
            int error = operation();
            if (error != 0 && (error == EACCES || error == EPERM) && !writable) {
                if (file.changeMode(current | S_IWUSR) != 0)
                    fail(RestoreOperation, path, error);
                writable = true;
                lifted = true;
                error = operation();
            }
            if (error != 0) {
                if (lifted)
                    file.changeMode(current);
                fail(RestoreOperation, path, error);
            }
        };
        forEachRecordName(file, [&](const char* name) {
            const FileState::Record* saved = nullptr;
            for (const FileState::Record& record : state.records)
                if (record.name == name)
                    saved = &record;
            const std::optional<std::string> now = file.get(RestoreOperation, name);
            if (saved && now != saved->bytes)
                write([&] { return file.set(name, saved->bytes); });
            else if (!saved && now && std::string_view(name).starts_with("user."))
                write([&] { return file.remove(name); });
        });
        if (current != state.permissions || lifted) {
            if (const int error = file.changeMode(static_cast<mode_t>(state.permissions)); error != 0)
                fail(RestoreOperation, path, error);
        }
    }
    // A volume that keeps the bits elsewhere than in these records (FAT).
    if ((NativeFileSystem::readAttributes(path) & AttributeBits::All) != state.attributes)
        NativeFileSystem::writeAttributes(path, state.attributes);
}

} // namespace nerika
