// Copying a folder tree through descriptors, so that no link on either side
// is ever followed. Both sides are reached through the walk, so a tree of any
// depth is copied with a bounded number of open descriptors. The folders are
// gone through and made by the calling thread, in order; the regular files
// are copied through a CopyQueue, on worker threads where there are enough.

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include <unistd.h>

#include "platform/AttributeBits.h"
#include "platform/Failure.h"
#include "platform/NativePath.h"
#include "platform/posix/AttributeStore.h"
#include "platform/posix/CopyQueue.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika {

using namespace posix;

namespace {

constexpr Failure::Operation CopyOperation = Failure::Operation::Copy;
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Appends "/name" to a path for the time of a scope.
class PathStep {
public:
    PathStep(std::string& path, const std::string& name)
        : m_path(path)
        , m_length(path.size())
    {
        if (!NativePath::endsWithSeparator(path))
            path.push_back(NativePath::Separator);
        path += name;
    }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;
    ~PathStep()
    {
        if (!m_kept)
            m_path.resize(m_length);
    }

    // The path stays grown: the caller shortens it again itself.
    void keep() noexcept { m_kept = true; }

private:
    std::string& m_path;
    std::size_t m_length;
    bool m_kept = false;
};

// The two folders of a file's copy, shared by the copies of a folder's files.
struct FolderPair {
    std::string source;
    std::string destination;
};

class TreeCopier {
public:
    TreeCopier(dev_t skipDevice, ino_t skipInode, CopyQueue& queue)
        : m_skipDevice(skipDevice)
        , m_skipInode(skipInode)
        , m_queue(queue)
    {
    }

    // `source` and `destination` are grown and restored on the way down.
    // The tree is walked with a stack of its own, not by recursion, so that
    // no depth of folders runs the thread out of stack.
    void copyContent(std::string& source, std::string& destination, NativeFileSystem::CopyScope scope);

private:
    // A folder of the source whose copy is made and whose entries are being
    // copied; the mode and times of the copy are set once its content is.
    struct EnteredFolder {
        std::size_t sourceLength = 0;
        std::size_t destinationLength = 0;
        mode_t mode = 0;
        std::array<timespec, 2> times{};
    };

    // Runs on any thread.
    CopyQueue::Done copyFile(const std::string& name, const FolderPair& folders);
    void copyLink(const std::string& name, std::string& source, std::string& destination);
    // Makes the copy of the folder `name` and grows `source` and
    // `destination` by its name; nothing (and both as they were) when it is
    // not to be copied.
    std::optional<EnteredFolder> enterFolder(const std::string& name, std::string& source, std::string& destination);
    void leaveFolder(const EnteredFolder& folder, std::string& source, std::string& destination);
    std::string freeTemporaryName(int destinationDir);

    dev_t m_skipDevice;
    ino_t m_skipInode;
    CopyQueue& m_queue;
    // Numbers the folders whose files are handed to the queue.
    std::uint64_t m_folders = 0;
    std::atomic<unsigned> m_temporaryCounter{0};
};

// The first bytes of an open file's content into `head`, and their number,
// where they decide what ntfs-3g makes of a file with the word `bits` (its
// Interix files); none otherwise.
std::size_t interixHeadOf(int fd, off_t size, std::uint32_t bits, char (&head)[InterixHeadSize])
{
    if ((bits & AttributeBits::System) == 0 || size < static_cast<off_t>(InterixHeadSize) || size > 8 + 2 * 4096
        || systemCalls().lseek(fd, 0, SEEK_SET) != 0)
        return 0;
    const ssize_t length = systemCalls().read(fd, head, sizeof head);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

// Copies the attribute record from one open file or folder to another. A
// record that cannot be stored makes the copy fail, as the copy would lose
// its attributes.
void copyRecord(int in, int out, const std::string& sourcePath, const std::string& destinationPath)
{
    std::string value;
    const ssize_t length = readNamed(StoreFile{in}, RecordName, value);
    if (length < 0) {
        if (errno == ENODATA || errno == ENOTSUP)
            return;
        fail(CopyOperation, sourcePath, errno);
    }
    if (setNamed(StoreFile{out}, RecordName, value.data(), value.size()) != 0)
        fail(CopyOperation, destinationPath, errno);
}

// Copies the note of the writers that setting read-only took (see
// WritersNote) with a file that no one may write, where the note belongs
// with the permission copied. Where it cannot be stored, the copy's writers
// come back by the rule alone.
void copyWritersNote(int in, int out, mode_t mode)
{
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
        return;
    char note[64];
    const ssize_t length = getNamed(StoreFile{in}, WritersName, note, sizeof note);
    if (length > 0)
        setNamed(StoreFile{out}, WritersName, note, static_cast<std::size_t>(length));
}

// The stores of both sides of a copy, from their open descriptors.
struct Stores {
    StoreKind from;
    StoreKind to;
    bool same() const noexcept { return from == StoreKind::DosRecord && to == StoreKind::DosRecord; }
};

Stores storesOf(int in, dev_t inDevice, int out, const std::string& destinationPath)
{
    struct stat st;
    if (systemCalls().fstat(out, &st) != 0)
        fail(CopyOperation, destinationPath, errno);
    return {storeKindOf(StoreFile{in, nullptr, inDevice}), storeKindOf(StoreFile{out, nullptr, st.st_dev})};
}

void TreeCopier::copyContent(std::string& source, std::string& destination, NativeFileSystem::CopyScope scope)
{
    struct Level {
        std::vector<Entry> entries;
        std::size_t next = 0;
        NativeFileSystem::CopyScope scope = NativeFileSystem::CopyScope::WholeContent;
        std::shared_ptr<const FolderPair> folders;
        // The folder whose entries these are; nothing for the top.
        std::optional<EnteredFolder> folder;
    };
    std::vector<Level> levels;
    levels.push_back({entriesOf(folderAt(Purpose::CopySource, source, CopyOperation), CopyOperation, source), 0,
                      scope, nullptr, std::nullopt});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.entries.size()) {
            if (level.folder)
                leaveFolder(*level.folder, source, destination);
            levels.pop_back();
            continue;
        }
        const Entry& entry = level.entries[level.next++];
        switch (entry.kind) {
        case NativeFileSystem::Kind::Folder:
            if (std::optional<EnteredFolder> entered = enterFolder(entry.name, source, destination)) {
                std::vector<Entry> entries
                    = entriesOf(folderAt(Purpose::CopySource, source, CopyOperation), CopyOperation, source);
                // `level` is not used past here: the push may move it.
                levels.push_back({std::move(entries), 0, NativeFileSystem::CopyScope::WholeContent, nullptr,
                                  std::move(entered)});
            }
            break;
        case NativeFileSystem::Kind::RegularFile:
            if (level.scope == NativeFileSystem::CopyScope::WholeContent) {
                if (!level.folders) {
                    level.folders = std::make_shared<const FolderPair>(FolderPair{source, destination});
                    ++m_folders;
                }
                m_queue.addTask([this, folders = level.folders, name = entry.name] { return copyFile(name, *folders); },
                                NativePath::join(source, entry.name), m_folders);
            }
            break;
        case NativeFileSystem::Kind::SymbolicLink:
            if (level.scope == NativeFileSystem::CopyScope::WholeContent)
                copyLink(entry.name, source, destination);
            break;
        case NativeFileSystem::Kind::Other:
            // FIFOs, devices and sockets are not copied, but named to the caller.
            if (level.scope == NativeFileSystem::CopyScope::WholeContent)
                m_queue.addLeftOut(NativePath::join(source, entry.name));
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
        if (systemCalls().fstatat(destinationDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return name;
    }
}

// A failure names the file that could not be copied (its source).
void copyData(int in, int out, off_t size, const std::string& sourcePath)
{
    // Each thread that copies has its own buffer, made at its first copy
    // that the kernel cannot make.
    thread_local std::string buffer;
    off_t copied = 0;
    bool inKernel = true;
    while (copied < size) {
        if (inKernel) {
            const ssize_t n = systemCalls().copyFileRange(in, out, static_cast<std::size_t>(size - copied));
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
        if (buffer.empty())
            buffer.resize(1 << 20);
        const ssize_t n = systemCalls().read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(CopyOperation, sourcePath, errno);
        }
        if (n == 0)
            return;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = systemCalls().write(out, buffer.data() + written, static_cast<std::size_t>(n - written));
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

CopyQueue::Done TreeCopier::copyFile(const std::string& name, const FolderPair& folders)
{
    // Each thread walks to the folders itself; its walks keep them open for
    // the next file of the same folders.
    const int sourceDir = folderAt(Purpose::CopySource, folders.source, CopyOperation);
    const int destinationDir = folderAt(Purpose::CopyDestination, folders.destination, CopyOperation);
    const std::string source = NativePath::join(folders.source, name);
    const std::string destination = NativePath::join(folders.destination, name);

    // O_NONBLOCK: should the entry have turned into a FIFO meanwhile, opening
    // it must not wait for a writer.
    Descriptor in(openWithRoom(sourceDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid())
        fail(CopyOperation, source, errno);
    struct stat st;
    if (systemCalls().fstat(in.get(), &st) != 0)
        fail(CopyOperation, source, errno);
    if (!S_ISREG(st.st_mode))
        return CopyQueue::Done::LeftOut;

    // A new file gets its own name at once; an existing one (even a
    // read-only one) is replaced only when its copy is complete. A copy that
    // fails leaves nothing under the file's name that was not there before.
    std::string createdName = name;
    constexpr int CreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    Descriptor out(openWithRoom(destinationDir, name.c_str(), CreateFlags, 0600));
    bool replacing = false;
    if (!out.valid() && errno == EEXIST) {
        createdName = freeTemporaryName(destinationDir);
        out = Descriptor(openWithRoom(destinationDir, createdName.c_str(), CreateFlags, 0600));
        replacing = true;
    }
    if (!out.valid())
        fail(CopyOperation, destination, errno);

    CopyQueue::Done done = CopyQueue::Done::Copied;
    try {
        copyData(in.get(), out.get(), st.st_size, source);
        const Stores stores = storesOf(in.get(), st.st_dev, out.get(), destination);
        if (stores.same()) {
            // Record to record, byte for byte (Samba's fields included).
            copyRecord(in.get(), out.get(), source, destination);
            copyWritersNote(in.get(), out.get(), st.st_mode);
            if (systemCalls().fchmod(out.get(), st.st_mode & 0777) != 0)
                fail(CopyOperation, destination, errno);
        } else {
            // Across stores: the original's four bits, in the destination's own place.
            std::uint32_t bits = readFileWord(stores.from, StoreFile{in.get(), nullptr, st.st_dev},
                                                    st.st_mode, CopyOperation, source)
                & AttributeBits::All;
            if (systemCalls().fchmod(out.get(), st.st_mode & 0777) != 0)
                fail(CopyOperation, destination, errno);
            struct stat copied;
            if (systemCalls().fstat(out.get(), &copied) != 0)
                fail(CopyOperation, destination, errno);
            char head[InterixHeadSize] = {};
            const std::size_t headLength
                = stores.to == StoreKind::Ntfs ? interixHeadOf(in.get(), st.st_size, bits, head) : 0;
            // A copy that the system attribute would turn into a FIFO, socket,
            // device or link on ntfs-3g is made without it, and named.
            const StoreFile copy{out.get(), nullptr, copied.st_dev};
            if (stores.to == StoreKind::Ntfs)
                if (const std::optional<CopyReport::Special> special
                    = interixSpecial(bits, copied.st_size, std::string_view(head, headLength));
                    special && showsInterixFiles(copy)) {
                    bits &= ~AttributeBits::System;
                    done = CopyQueue::Done(CopyQueue::Done::CopiedWithoutSystem, *special);
                }
            writeFileBits(stores.to, copy, copied.st_mode & 07777, bits, CopyOperation, destination, copied.st_size,
                          std::string_view(head, headLength));
        }
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (systemCalls().futimens(out.get(), times) != 0)
            fail(CopyOperation, destination, errno);
        if (systemCalls().close(out.release()) != 0)
            fail(CopyOperation, destination, errno);
        if (replacing && systemCalls().renameat(destinationDir, createdName.c_str(), destinationDir, name.c_str()) != 0)
            fail(CopyOperation, destination, errno);
    } catch (...) {
        out.reset();
        systemCalls().unlinkat(destinationDir, createdName.c_str(), 0);
        throw;
    }
    return done;
}

void TreeCopier::copyLink(const std::string& name, std::string& source, std::string& destination)
{
    const int sourceDir = folderAt(Purpose::CopySource, source, CopyOperation);
    const int destinationDir = folderAt(Purpose::CopyDestination, destination, CopyOperation);
    const PathStep sourceStep(source, name);
    const PathStep destinationStep(destination, name);

    struct stat st;
    if (systemCalls().fstatat(sourceDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail(CopyOperation, source, errno);
    if (!S_ISLNK(st.st_mode))
        return;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 64) + 1, '\0');
    for (;;) {
        const ssize_t n = systemCalls().readlinkat(sourceDir, name.c_str(), target.data(), target.size());
        if (n < 0)
            fail(CopyOperation, source, errno);
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }

    std::string createdName = name;
    bool replacing = false;
    if (systemCalls().symlinkat(target.c_str(), destinationDir, name.c_str()) != 0) {
        if (errno != EEXIST)
            fail(CopyOperation, destination, errno);
        createdName = freeTemporaryName(destinationDir);
        if (systemCalls().symlinkat(target.c_str(), destinationDir, createdName.c_str()) != 0)
            fail(CopyOperation, destination, errno);
        replacing = true;
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // The times of a link are kept where the file system allows it.
    systemCalls().utimensat(destinationDir, createdName.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (replacing
        && systemCalls().renameat(destinationDir, createdName.c_str(), destinationDir, name.c_str()) != 0) {
        const int error = errno;
        systemCalls().unlinkat(destinationDir, createdName.c_str(), 0);
        fail(CopyOperation, destination, error);
    }
}

std::optional<TreeCopier::EnteredFolder> TreeCopier::enterFolder(const std::string& name, std::string& source,
                                                                 std::string& destination)
{
    {
        // Refuse a link or a non-folder before anything is made on the other side.
        const int sourceDir = folderAt(Purpose::CopySource, source, CopyOperation);
        struct stat st;
        if (systemCalls().fstatat(sourceDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            return std::nullopt;
    }
    EnteredFolder entered;
    entered.sourceLength = source.size();
    entered.destinationLength = destination.size();
    PathStep sourceStep(source, name);
    struct stat st;
    if (systemCalls().fstat(folderAt(Purpose::CopySource, source, CopyOperation), &st) != 0)
        fail(CopyOperation, source, errno);
    // The destination may lie inside the source; it is not copied into itself.
    if (st.st_dev == m_skipDevice && st.st_ino == m_skipInode)
        return std::nullopt;

    bool existed = false;
    {
        const int destinationDir = folderAt(Purpose::CopyDestination, destination, CopyOperation);
        existed = systemCalls().mkdirat(destinationDir, name.c_str(), 0700) != 0;
        if (existed && errno != EEXIST) {
            const PathStep destinationStep(destination, name);
            fail(CopyOperation, destination, errno);
        }
    }
    PathStep destinationStep(destination, name);
    // An existing entry of that name must be a real folder: a link in the
    // destination is never followed (the walk refuses it).
    const int out = folderAt(Purpose::CopyDestination, destination, CopyOperation);
    if (existed) {
        // A folder that an earlier copy left read-only (it got its original's
        // rights) is filled again like any other: the owner gets the rights to
        // write into it back, and the original's rights are set at the end.
        struct stat existing;
        if (systemCalls().fstat(out, &existing) != 0)
            fail(CopyOperation, destination, errno);
        if ((existing.st_mode & S_IRWXU) != S_IRWXU
            && systemCalls().fchmod(out, (existing.st_mode & 07777) | S_IRWXU) != 0)
            fail(CopyOperation, destination, errno);
    }

    {
        // A folder's record goes only where folders keep records too: a
        // user.DOSATTRIB on NTFS would be a named stream that Windows ignores.
        const int in = folderAt(Purpose::CopySource, source, CopyOperation);
        if (storesOf(in, st.st_dev, out, destination).same())
            copyRecord(in, out, source, destination);
    }
    entered.mode = st.st_mode;
    entered.times = {st.st_atim, st.st_mtim};
    // The paths stay grown until the folder is left.
    sourceStep.keep();
    destinationStep.keep();
    return entered;
}

void TreeCopier::leaveFolder(const EnteredFolder& folder, std::string& source, std::string& destination)
{
    // Permissions and times last, once every file before them is copied: the
    // content had to be written first, and writing it changed the folder's times.
    m_queue.addStep([path = destination, mode = folder.mode, times = folder.times] {
        const int copied = folderAt(Purpose::CopyDestination, path, CopyOperation);
        if (systemCalls().fchmod(copied, mode & (0777 | S_ISVTX)) != 0)
            fail(CopyOperation, path, errno);
        if (systemCalls().futimens(copied, times.data()) != 0)
            fail(CopyOperation, path, errno);
    });
    source.resize(folder.sourceLength);
    destination.resize(folder.destinationLength);
}

} // namespace

void NativeFileSystem::copyTree(const std::string& source, const std::string& destination, CopyScope scope,
                                CopyReport* report, const std::function<void()>& fileCopied, unsigned threads)
{
    struct stat sourceStatus;
    struct stat destinationStatus;
    if (systemCalls().fstat(folderAt(Purpose::CopySource, source, CopyOperation), &sourceStatus) != 0)
        fail(CopyOperation, source, errno);
    if (systemCalls().fstat(folderAt(Purpose::CopyDestination, destination, CopyOperation), &destinationStatus) != 0)
        fail(CopyOperation, destination, errno);
    if (sourceStatus.st_dev == destinationStatus.st_dev && sourceStatus.st_ino == destinationStatus.st_ino)
        failBecause(CopyOperation, destination, Failure::Reason::SameFolder);

    CopyQueue queue(threads, fileCopied, report);
    TreeCopier copier(destinationStatus.st_dev, destinationStatus.st_ino, queue);
    std::string sourcePath = source;
    std::string destinationPath = destination;
    try {
        copier.copyContent(sourcePath, destinationPath, scope);
    } catch (...) {
        // What was handed in before this failure is done and reported first;
        // a file among it that failed is the failure of the copy.
        queue.finish();
        throw;
    }
    queue.finish();
}

} // namespace nerika

namespace nerika {

std::optional<CopyReport::Special> NativeFileSystem::copiedWithoutSystem(const std::string& file,
                                                                         const std::string& destination)
{
    constexpr Failure::Operation Operation = Failure::Operation::Read;
    {
        const int folder = posix::folderAt(posix::Purpose::Collect, destination, Operation);
        struct stat st;
        if (posix::systemCalls().fstat(folder, &st) != 0)
            posix::fail(Operation, destination, errno);
        const posix::StoreFile volume{folder, nullptr, st.st_dev};
        if (posix::storeKindOf(volume) != posix::StoreKind::Ntfs || !posix::showsInterixFiles(volume))
            return std::nullopt;
    }
    const posix::Place place = posix::placeOf(posix::Purpose::Collect, file, Operation);
    const posix::Descriptor in(
        posix::openWithRoom(place.folder, place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid())
        posix::fail(Operation, file, errno);
    struct stat st;
    if (posix::systemCalls().fstat(in.get(), &st) != 0)
        posix::fail(Operation, file, errno);
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    const std::uint32_t bits = posix::readFileWord(posix::storeKindOf(posix::StoreFile{in.get(), nullptr, st.st_dev}),
                                                   posix::StoreFile{in.get(), nullptr, st.st_dev}, st.st_mode,
                                                   Operation, file)
        & AttributeBits::All;
    char head[posix::InterixHeadSize] = {};
    const std::size_t headLength = interixHeadOf(in.get(), st.st_size, bits, head);
    return posix::interixSpecial(bits, st.st_size, std::string_view(head, headLength));
}

void NativeFileSystem::syncVolume(const std::string& folder)
{
    constexpr Failure::Operation Operation = Failure::Operation::PutCopyOnDisk;
    const int fd = posix::folderAt(posix::Purpose::CopyDestination, folder, Operation);
    if (posix::systemCalls().syncfs(fd) != 0)
        posix::fail(Operation, folder, errno);
}

} // namespace nerika
