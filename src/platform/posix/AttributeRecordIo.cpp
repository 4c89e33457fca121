// Reading and writing a file's attribute word in its volume's store (see
// AttributeStore.h): the user.DOSATTRIB record and, for read-only, the write
// permission on most volumes; the volume's own word on NTFS, FAT and SMB
// mounts. The open file that changes it is FileAttributeHandle.cpp.

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/AttributeBits.h"
#include "platform/Failure.h"
#include "platform/posix/AttributeRecordIo.h"

namespace nerika {

using namespace posix;

RecordRead posix::interpretRecord(ssize_t length, int error, const std::string& stored, Failure::Operation operation,
                                  const std::string& path)
{
    if (length < 0) {
        if (error == ENODATA)
            return {RecordState::Absent, std::nullopt};
        if (error == ENOTSUP)
            return {RecordState::Unsupported, std::nullopt};
        fail(operation, path, error);
    }
    auto record = DosAttributeRecord::parse(stored);
    if (!record)
        failBecause(operation, path, Failure::Reason::UnreadableRecord);
    return {RecordState::Present, std::move(record)};
}

namespace {

// The process's file mode creation mask. Linux shows it in /proc without
// changing it; elsewhere it is set and put back at once.
mode_t readCreationMask()
{
#ifdef __linux__
    Descriptor status(systemCalls().openat(AT_FDCWD, "/proc/self/status", O_RDONLY | O_CLOEXEC, 0));
    if (status.valid()) {
        char buffer[4096];
        const ssize_t length = systemCalls().read(status.get(), buffer, sizeof buffer);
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
    // The change runs on several threads: two of them setting and putting
    // back the mask at once could leave 022 in place of the user's mask.
    static std::mutex maskLock;
    const std::lock_guard lock(maskLock);
    const mode_t mask = systemCalls().umask(022);
    systemCalls().umask(mask);
    return mask;
}

// The program never changes its creation mask: it is read once, and again
// only after forgetCreationMask (for tests that set one).
std::atomic<int> knownCreationMask{-1};

} // namespace

mode_t posix::creationMask()
{
    int mask = knownCreationMask.load(std::memory_order_relaxed);
    if (mask < 0) {
        mask = static_cast<int>(readCreationMask());
        knownCreationMask.store(mask, std::memory_order_relaxed);
    }
    return static_cast<mode_t>(mask);
}

namespace {

// Whether the file's access ACL (system.posix_acl_access) names a writer
// beside the owner: a named user, the owning group or a named group with
// write permission. Their write stays in the ACL while the mask (the group
// bits of the mode) takes it away.
bool aclNamesAWriter(const StoreFile& file)
{
    constexpr const char* AclName = "system.posix_acl_access";
    char buffer[4 + 8 * 64];
    const ssize_t length = getNamed(file, AclName, buffer, sizeof buffer);
    if (length < 4)
        return false;
    const auto u16 = [&](ssize_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(buffer[at]))
            | static_cast<unsigned>(static_cast<unsigned char>(buffer[at + 1])) << 8;
    };
    constexpr unsigned NamedUser = 0x02, OwningGroup = 0x04, NamedGroup = 0x08, WritePermission = 0x02;
    for (ssize_t at = 4; at + 8 <= length; at += 8) {
        const unsigned tag = u16(at);
        if ((tag == NamedUser || tag == OwningGroup || tag == NamedGroup) && (u16(at + 2) & WritePermission) != 0)
            return true;
    }
    return false;
}

constexpr mode_t AllWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// The mode of a file without an ACL writer whose read-only is cleared: the
// owner gets write, and every class that can read it too, as far as the
// creation mask allows.
mode_t maskedWritable(mode_t original, mode_t mask)
{
    mode_t write = S_IWUSR;
    if ((original & S_IRGRP) != 0)
        write |= S_IWGRP;
    if ((original & S_IROTH) != 0)
        write |= S_IWOTH;
    return original | (write & ~mask) | S_IWUSR;
}

// The mode of a file whose read-only is cleared where no note tells its
// writers: a file that the owner can write keeps its mode. Otherwise the
// owner gets write back, and the group class too where an ACL still names a
// writer in it (so that they write again, as before read-only was set). A
// file with no such writer gets maskedWritable.
mode_t writableMode(mode_t original, mode_t mask, const StoreFile& file)
{
    if ((original & S_IWUSR) != 0)
        return original;
    if (aclNamesAWriter(file))
        return original | S_IWUSR | S_IWGRP;
    return maskedWritable(original, mask);
}

} // namespace

void posix::readNote(const StoreFile& file, NoteRead& note, Failure::Operation operation, const std::string& path)
{
    if (note.known)
        return;
    std::string bytes;
    if (readNamed(file, WritersName, bytes) >= 0)
        note.bytes = std::move(bytes);
    else if (errno != ENODATA && errno != ENOTSUP)
        fail(operation, path, errno);
    note.known = true;
}

std::uint32_t posix::wordOf(const RecordRead& read, mode_t mode)
{
    return dosRecordWord(read.record, mode);
}

PlannedWrite posix::planWrite(const RecordRead& read, mode_t mode, std::uint32_t attributes, mode_t mask,
                              FileAttributeHandle::ReadOnly readOnly, const StoreFile& file, NoteRead& note,
                              const std::string& path)
{
    const bool notesKept = read.state != RecordState::Unsupported;
    PlannedWrite plan;
    plan.change = planDosRecordChange(read.record, notesKept, mode, attributes,
                                      readOnly == FileAttributeHandle::ReadOnly::Asked ? ReadOnlyRule::BothStores
                                                                                       : ReadOnlyRule::AsStored);
    plan.wanted = mode;
    switch (plan.change.permission) {
    case PermissionChange::None:
        break;
    case PermissionChange::RemoveWrite: {
        plan.wanted = modeAfter(PermissionChange::RemoveWrite, mode, mode);
        if (!notesKept)
            break;
        const mode_t taken = mode & AllWrite;
        // What clearing read-only would give back without a note. The ACL
        // is asked where it can change the answer: for a file with more
        // writers than its owner, and for one that the creation mask alone
        // would give back just to its owner - a writer that the ACL names
        // but its mask locks out (0644 with u:bob:rw) would otherwise get
        // write from the ACL rule, which it never had. Where the mask alone
        // gives an owner-only file more, the note is written anyway.
        const mode_t byMask = maskedWritable(plan.wanted, mask) & AllWrite;
        const bool aclDecides = (taken & (S_IWGRP | S_IWOTH)) != 0 || byMask == (taken | S_IWUSR);
        const mode_t givenBack = aclDecides ? writableMode(plan.wanted, mask, file) & AllWrite : byMask;
        if (givenBack != (taken | S_IWUSR)) {
            plan.note = PlannedWrite::Note::Write;
            plan.noteBytes = WritersNote{taken, plan.wanted}.serialize();
        } else {
            // A note here was left when read-only was set before, and someone
            // lifted it since: the permission alone (chmod), or record and
            // permission alike (Samba, Wine), knowing nothing of the note. It
            // names writers that the file no longer had, and goes.
            readNote(file, note, ChangeOperation, path);
            if (note.bytes)
                plan.note = PlannedWrite::Note::Remove;
        }
        break;
    }
    case PermissionChange::GiveWriteBack: {
        if (notesKept)
            readNote(file, note, ChangeOperation, path);
        const std::optional<WritersNote> writers
            = note.bytes ? WritersNote::parse(*note.bytes) : std::optional<WritersNote>();
        // The writers that setting read-only took, while the permission is
        // still the one it left.
        if (writers && writers->left == (mode & 07777))
            plan.wanted = mode | writers->taken | S_IWUSR;
        else
            plan.wanted = writableMode(mode, mask, file);
        if (note.bytes)
            plan.note = PlannedWrite::Note::Remove;
        break;
    }
    }
    return plan;
}

OpenedFile posix::openRegularFile(const Place& place, Failure::Operation operation, const std::string& path)
{
    OpenedFile opened;
    // O_NONBLOCK: should the entry have turned into a FIFO, opening it must
    // not wait for a writer.
    opened.fd = Descriptor(openWithRoom(place.folder, place.name.c_str(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.fd.valid()) {
        const int error = errno;
        if (error == ELOOP)
            failBecause(operation, path, Failure::Reason::SymbolicLink);
        if (error != EACCES && error != EPERM)
            fail(operation, path, error);
        opened.fd = Descriptor(openWithRoom(place.folder, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!opened.fd.valid())
            fail(operation, path, errno);
        opened.pathOnly = true;
        opened.procPath = "/proc/self/fd/" + std::to_string(opened.fd.get());
    }
    if (systemCalls().fstat(opened.fd.get(), &opened.status) != 0)
        fail(operation, path, errno);
    if (!S_ISREG(opened.status.st_mode))
        failBecause(operation, path, kindReason(kindOfMode(opened.status.st_mode)));
    return opened;
}

ssize_t posix::readRecordOf(const OpenedFile& file, std::string& stored)
{
    return readNamed(storeFileOf(file), RecordName, stored);
}

StoreFile posix::storeFileOf(const OpenedFile& file)
{
    return {file.fd.get(), file.pathOnly ? file.procPath.c_str() : nullptr, file.status.st_dev};
}

void posix::forgetCreationMask() noexcept
{
    knownCreationMask.store(-1, std::memory_order_relaxed);
}

namespace {

// getxattrat is asked until the kernel says it has none.
std::atomic<bool> kernelHasGetxattrat{true};

} // namespace

// ---------------------------------------------------------------------------

std::uint32_t NativeFileSystem::readAttributes(const std::string& path, bool* readOnlyInStep)
{
    bool ignored = true;
    bool& inStep = readOnlyInStep ? *readOnlyInStep : ignored;
    inStep = true;
    const Place place = placeOf(Purpose::Collect, path, ReadOperation);
    if (place.name.empty())
        failBecause(ReadOperation, path, Failure::Reason::Folder);
    struct stat st;
    if (systemCalls().fstatat(place.folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail(ReadOperation, path, errno);
    if (!S_ISREG(st.st_mode))
        failBecause(ReadOperation, path, kindReason(kindOfMode(st.st_mode)));

    // The folder stands for its volume in finding the store (and in the
    // probe of the volume's own attribute).
    const StoreKind kind = storeKindOf(StoreFile{place.folder, nullptr, st.st_dev});
    if (kind != StoreKind::DosRecord) {
        if (const char* name = volumeWordName(kind); name && kernelHasGetxattrat.load(std::memory_order_relaxed)) {
            // The word relative to the folder, without opening the file.
            unsigned char bytes[4];
            const ssize_t length = systemCalls().getxattrat(place.folder, place.name.c_str(), name, bytes, sizeof bytes);
            if (length == 4)
                return volumeWordOf(kind, bytes);
            if (length >= 0)
                fail(ReadOperation, path, EIO);
            if (errno != ENOSYS && errno != EPERM)
                fail(ReadOperation, path, errno);
            if (errno == ENOSYS)
                kernelHasGetxattrat.store(false, std::memory_order_relaxed);
        }
        const OpenedFile file = openRegularFile(place, ReadOperation, path);
        return readVolumeWord(kind, storeFileOf(file), ReadOperation, path);
    }

    std::string stored;
    if (kernelHasGetxattrat.load(std::memory_order_relaxed)) {
        // Two calls relative to the folder, neither following a link.
        const ssize_t length = readGrowingValue(
            [&](void* buffer, std::size_t size) {
                return systemCalls().getxattrat(place.folder, place.name.c_str(), RecordName, buffer, size);
            },
            stored);
        const int error = errno;
        if (length >= 0 || (error != ENOSYS && error != EPERM)) {
            const RecordRead read = interpretRecord(length, error, stored, ReadOperation, path);
            inStep = posix::readOnlyInStep(read.record, st.st_mode);
            return wordOf(read, st.st_mode);
        }
        if (error == ENOSYS)
            kernelHasGetxattrat.store(false, std::memory_order_relaxed);
    }
    const OpenedFile file = openRegularFile(place, ReadOperation, path);
    const ssize_t length = readRecordOf(file, stored);
    const RecordRead read = interpretRecord(length, errno, stored, ReadOperation, path);
    inStep = posix::readOnlyInStep(read.record, file.status.st_mode);
    return wordOf(read, file.status.st_mode);
}

void NativeFileSystem::writeAttributes(const std::string& path, std::uint32_t attributes)
{
    FileAttributeHandle(path).write(attributes);
}

} // namespace nerika
