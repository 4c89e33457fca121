#include "platform/posix/AttributeStore.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <ctime>

#include <poll.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

#include "platform/AttributeBits.h"
#include "platform/Failure.h"
#include "platform/NativeFileSystem.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika::posix {

namespace {

// statfs types (linux/magic.h has not all of them everywhere).
constexpr unsigned long MsdosMagic = 0x4d44;
constexpr unsigned long ExfatMagic = 0x2011bab0;
constexpr unsigned long NtfsMagic = 0x5346544e; // ntfs3 and the old ntfs driver
constexpr unsigned long FuseMagic = 0x65735546; // fuse and fuseblk
constexpr unsigned long CifsMagic = 0xff534d42;
constexpr unsigned long Smb2Magic = 0xfe534d42;

struct Known {
    unsigned long type;
    StoreKind kind;
};

std::mutex knownLock;
std::atomic<unsigned> forgetGeneration{1};
std::unordered_map<dev_t, Known>& knownDevices()
{
    static std::unordered_map<dev_t, Known> devices;
    return devices;
}

StoreKind detect(unsigned long type, const StoreProbes& probes)
{
    switch (type) {
    case MsdosMagic:
        return StoreKind::Fat;
    case ExfatMagic:
        return probes.answersFatIoctl && probes.answersFatIoctl() ? StoreKind::Fat : StoreKind::DosRecord;
    case NtfsMagic:
        return StoreKind::Ntfs;
    case FuseMagic:
        return probes.hasNtfsWord && probes.hasNtfsWord() ? StoreKind::Ntfs : StoreKind::DosRecord;
    case CifsMagic:
    case Smb2Magic:
        return StoreKind::SmbMount;
    default:
        return StoreKind::DosRecord;
    }
}

StoreKind lookUp(dev_t device, unsigned long type, const StoreProbes& probes)
{
    {
        const std::lock_guard<std::mutex> guard(knownLock);
        const auto found = knownDevices().find(device);
        // A device number is given again to the next volume mounted after
        // one goes: a different type is a different volume.
        if (found != knownDevices().end() && found->second.type == type)
            return found->second.kind;
    }
    const StoreKind kind = detect(type, probes);
    const std::lock_guard<std::mutex> guard(knownLock);
    knownDevices()[device] = {type, kind};
    return kind;
}

} // namespace

StoreKind storeKindOf(dev_t device, unsigned long type, const StoreProbes& probes)
{
    // The collection's workers ask for one volume after another: the last
    // answer of each thread is kept without the lock. A forget clears it.
    thread_local Known last{0, StoreKind::DosRecord};
    thread_local dev_t lastDevice = 0;
    thread_local unsigned lastGeneration = 0;
    const unsigned generation = forgetGeneration.load(std::memory_order_acquire);
    if (last.type == type && lastDevice == device && lastGeneration == generation && type != 0)
        return last.kind;
    const StoreKind kind = lookUp(device, type, probes);
    last = {type, kind};
    lastDevice = device;
    lastGeneration = generation;
    return kind;
}

void forgetStoreKinds() noexcept
{
    const std::lock_guard<std::mutex> guard(knownLock);
    knownDevices().clear();
    forgetGeneration.fetch_add(1, std::memory_order_acq_rel);
}

ssize_t getNamed(const StoreFile& file, const char* name, void* value, std::size_t size)
{
    return file.procPath ? systemCalls().getxattr(file.procPath, name, value, size)
                         : systemCalls().fgetxattr(file.fd, name, value, size);
}

int setNamed(const StoreFile& file, const char* name, const void* value, std::size_t size)
{
    return file.procPath ? systemCalls().setxattr(file.procPath, name, value, size, 0)
                         : systemCalls().fsetxattr(file.fd, name, value, size, 0);
}

int removeNamed(const StoreFile& file, const char* name)
{
    return file.procPath ? systemCalls().removexattr(file.procPath, name) : systemCalls().fremovexattr(file.fd, name);
}

ssize_t readNamed(const StoreFile& file, const char* name, std::string& value)
{
    return readGrowingValue([&](void* buffer, std::size_t size) { return getNamed(file, name, buffer, size); },
                            value);
}

namespace {

// The 4-byte word `name` of the file, or -1 with errno set.
ssize_t getWord(const StoreFile& file, const char* name, unsigned char (&bytes)[4])
{
    return getNamed(file, name, bytes, sizeof bytes);
}

int setWord(const StoreFile& file, const char* name, const unsigned char (&bytes)[4])
{
    return setNamed(file, name, bytes, sizeof bytes);
}

std::uint32_t littleEndian(const unsigned char (&bytes)[4])
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
        | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void toLittleEndian(std::uint32_t word, unsigned char (&bytes)[4])
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(word >> (8 * i));
}

} // namespace

namespace {

// What is learnt of a volume belongs to its mount, not to its device number:
// the number of a FUSE volume goes to the next one mounted after it (bindfs
// replaced by ntfs-3g on a file image, both FUSE, read as the same volume).
// The mount table is asked at most every MountLookInterval whether it
// changed (poll on /proc/self/mountinfo, which reports every mount and
// unmount); when it did, every store and every folder that the walks keep
// are learnt again.
constexpr std::int64_t MountLookInterval = 20'000'000; // nanoseconds
std::atomic<std::int64_t> nextMountLook{0};

std::int64_t coarseNow() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void followMounts() noexcept
{
#ifdef __linux__
    const std::int64_t now = coarseNow();
    std::int64_t next = nextMountLook.load(std::memory_order_relaxed);
    if (now < next || !nextMountLook.compare_exchange_strong(next, now + MountLookInterval))
        return;
    // Opened once for the life of the process: its first poll reports the
    // table as changed, which costs one forgetting.
    static const int mounts
        = realSystemCalls().openat(AT_FDCWD, "/proc/self/mountinfo", O_RDONLY | O_CLOEXEC, 0);
    if (mounts < 0)
        return;
    pollfd asked{mounts, POLLPRI, 0};
    if (systemCalls().poll(&asked, 1, 0) > 0 && (asked.revents & (POLLPRI | POLLERR)) != 0) {
        forgetStoreKinds();
        NativeFileSystem::forgetCaches();
    }
#endif
}

} // namespace

StoreKind storeKindOf(const StoreFile& file)
{
    followMounts();
#ifdef __linux__
    // The device of the file is known from the fstat made anyway: the volume
    // seen last answers without an fstatfs, until the stores are forgotten.
    const unsigned forgets = forgetGeneration.load(std::memory_order_acquire);
    return answerForDevice(file.device, forgets, [&]() -> std::optional<StoreKind> {
               struct statfs fs;
               if (systemCalls().fstatfs(file.fd, &fs) != 0)
                   return std::nullopt;
               const StoreProbes probes{
                   [&] {
                       unsigned char bytes[4];
                       return getWord(file, NtfsWordName, bytes) == 4;
                   },
                   [&] {
                       std::uint32_t attributes = 0;
                       return !file.procPath
                           && systemCalls().ioctl(file.fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
                   }};
               return storeKindOf(file.device, static_cast<unsigned long>(fs.f_type), probes);
           })
        .value_or(StoreKind::DosRecord);
#else
    (void)file;
    return StoreKind::DosRecord;
#endif
}

const char* volumeWordName(StoreKind kind) noexcept
{
    switch (kind) {
    case StoreKind::Ntfs:
        return NtfsWordName;
    case StoreKind::SmbMount:
        return SmbWordName;
    default:
        return nullptr;
    }
}

std::uint32_t volumeWordOf(StoreKind kind, const unsigned char (&bytes)[4]) noexcept
{
    if (kind == StoreKind::SmbMount)
        return littleEndian(bytes);
    // Native byte order: ntfs-3g and ntfs3 hand over the in-memory word.
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word & ~NtfsNormal;
}

std::uint32_t readVolumeWord(StoreKind kind, const StoreFile& file, Failure::Operation operation, const std::string& path,
                             unsigned char (*raw)[4])
{
    unsigned char bytes[4] = {};
    switch (kind) {
    case StoreKind::Ntfs:
    case StoreKind::SmbMount: {
        const ssize_t length = getWord(file, volumeWordName(kind), bytes);
        if (length != 4)
            fail(operation, path, length < 0 ? errno : EIO);
        if (raw)
            std::memcpy(*raw, bytes, sizeof bytes);
        return volumeWordOf(kind, bytes);
    }
    case StoreKind::Fat: {
#ifdef __linux__
        if (file.procPath)
            fail(operation, path, EACCES);
        std::uint32_t attributes = 0;
        if (systemCalls().ioctl(file.fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0)
            fail(operation, path, errno);
        return attributes;
#else
        fail(operation, path, ENOTSUP);
#endif
    }
    case StoreKind::DosRecord:
        break;
    }
    fail(operation, path, EINVAL);
}

void writeVolumeWord(StoreKind kind, const StoreFile& file, std::uint32_t word, Failure::Operation operation,
                     const std::string& path)
{
    unsigned char bytes[4] = {};
    switch (kind) {
    case StoreKind::Ntfs:
        std::memcpy(bytes, &word, sizeof word);
        if (setWord(file, NtfsWordName, bytes) != 0)
            fail(operation, path, errno);
        return;
    case StoreKind::SmbMount:
        toLittleEndian(word, bytes);
        if (setWord(file, SmbWordName, bytes) != 0)
            fail(operation, path, errno);
        return;
    case StoreKind::Fat: {
#ifdef __linux__
        if (file.procPath)
            fail(operation, path, EACCES);
        std::uint32_t attributes = word;
        if (systemCalls().ioctl(file.fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes) != 0)
            fail(operation, path, errno);
        return;
#else
        fail(operation, path, ENOTSUP);
#endif
    }
    case StoreKind::DosRecord:
        break;
    }
    fail(operation, path, EINVAL);
}

namespace {

// The record of a readable file; `kept` false on a volume without user
// extended attributes.
std::optional<DosAttributeRecord> recordOfFile(const StoreFile& file, bool& kept, Failure::Operation operation,
                                               const std::string& path)
{
    std::string stored;
    const ssize_t length = readNamed(file, RecordName, stored);
    kept = true;
    if (length < 0) {
        if (errno == ENODATA)
            return std::nullopt;
        if (errno == ENOTSUP) {
            kept = false;
            return std::nullopt;
        }
        fail(operation, path, errno);
    }
    std::optional<DosAttributeRecord> record = DosAttributeRecord::parse(stored);
    if (!record)
        failBecause(operation, path, Failure::Reason::UnreadableRecord);
    return record;
}

constexpr mode_t AllWrite = S_IWUSR | S_IWGRP | S_IWOTH;

} // namespace

std::uint32_t readFileWord(StoreKind kind, const StoreFile& file, mode_t mode, Failure::Operation operation,
                           const std::string& path)
{
    if (kind != StoreKind::DosRecord)
        return readVolumeWord(kind, file, operation, path);
    bool kept = true;
    return dosRecordWord(recordOfFile(file, kept, operation, path), mode);
}

void writeFileBits(StoreKind kind, const StoreFile& file, mode_t mode, std::uint32_t bits, Failure::Operation operation,
                   const std::string& path, long long size, std::string_view head)
{
    if (kind != StoreKind::DosRecord) {
        const std::uint32_t word = readVolumeWord(kind, file, operation, path);
        const std::uint32_t after = withFourBits(word, bits);
        if (after == word)
            return;
        if (kind == StoreKind::Ntfs && interixMatters(word, after) && showsInterixFiles(file))
            if (const Failure::Reason why = interixRefusal(after, size, head); why != Failure::Reason::None)
                throw Failure(path, operation, why, std::string(), ENOTSUP);
        writeVolumeWord(kind, file, after, operation, path);
        return;
    }
    bool kept = true;
    const std::optional<DosAttributeRecord> record = recordOfFile(file, kept, operation, path);
    const DosRecordChange change = planDosRecordChange(record, kept, mode, bits);
    if (change.refusal != Failure::Reason::None)
        throw Failure(path, operation, change.refusal, std::string(), ENOTSUP);
    if (change.record) {
        const std::string bytes = change.record->serialize();
        if (setNamed(file, RecordName, bytes.data(), bytes.size()) != 0)
            fail(operation, path, errno);
    }
    const mode_t wanted = modeAfter(change.permission, mode, mode | S_IWUSR);
    if (wanted != mode && systemCalls().fchmod(file.fd, wanted) != 0)
        fail(operation, path, errno);
}

std::string WritersNote::serialize() const
{
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%04o %04o", static_cast<unsigned>(taken & 0222),
                                     static_cast<unsigned>(left & 07777));
    return std::string(text, static_cast<std::size_t>(length));
}

std::optional<WritersNote> WritersNote::parse(std::string_view bytes) noexcept
{
    // Exactly "TTTT LLLL": four octal digits each.
    if (bytes.size() != 9 || bytes[4] != ' ')
        return std::nullopt;
    const auto octal = [&](std::size_t at, mode_t& value) {
        value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            if (bytes[i] < '0' || bytes[i] > '7')
                return false;
            value = static_cast<mode_t>(value * 8 + static_cast<mode_t>(bytes[i] - '0'));
        }
        return true;
    };
    WritersNote note;
    if (!octal(0, note.taken) || !octal(5, note.left) || (note.taken & ~0222) != 0 || (note.left & 0222) != 0)
        return std::nullopt;
    return note;
}

mode_t modeAfter(PermissionChange change, mode_t original, mode_t writable) noexcept
{
    switch (change) {
    case PermissionChange::None:
        break;
    case PermissionChange::RemoveWrite:
        return original & ~AllWrite;
    case PermissionChange::GiveWriteBack:
        return writable;
    }
    return original;
}

std::uint32_t withFourBits(std::uint32_t word, std::uint32_t bits) noexcept
{
    return (word & ~AttributeBits::All) | (bits & AttributeBits::All);
}

Failure::Reason cannotKeepReason(std::uint32_t before, std::uint32_t after, std::uint32_t keepable) noexcept
{
    const std::uint32_t lost = (before ^ after) & AttributeBits::All & ~keepable;
    if (lost & AttributeBits::ReadOnly)
        return Failure::Reason::CannotKeepReadOnly;
    if (lost & AttributeBits::Hidden)
        return Failure::Reason::CannotKeepHidden;
    if (lost & AttributeBits::System)
        return Failure::Reason::CannotKeepSystem;
    if (lost & AttributeBits::Archive)
        return Failure::Reason::CannotKeepArchive;
    return Failure::Reason::None;
}

std::optional<CopyReport::Special> interixSpecial(std::uint32_t word, long long size, std::string_view head) noexcept
{
    if ((word & AttributeBits::System) == 0)
        return std::nullopt;
    if ((word & AttributeBits::Hidden) == 0) {
        if (size == 0)
            return CopyReport::Special::Fifo;
        if (size == 1)
            return CopyReport::Special::Socket;
    }
    using namespace std::string_view_literals;
    if (size == 24 && (head == "IntxCHR\0"sv || head == "IntxBLK\0"sv))
        return CopyReport::Special::Device;
    if (size > 8 && size <= 8 + 2 * 4096 && head == "IntxLNK\1"sv)
        return CopyReport::Special::SymbolicLink;
    return std::nullopt;
}

Failure::Reason interixRefusal(std::uint32_t word, long long size, std::string_view head) noexcept
{
    const std::optional<CopyReport::Special> special = interixSpecial(word, size, head);
    if (!special)
        return Failure::Reason::None;
    switch (*special) {
    case CopyReport::Special::Fifo:
        return Failure::Reason::ShownAsFifo;
    case CopyReport::Special::Socket:
        return Failure::Reason::ShownAsSocket;
    case CopyReport::Special::Device:
        return Failure::Reason::ShownAsDevice;
    case CopyReport::Special::SymbolicLink:
        return Failure::Reason::ShownAsSymbolicLink;
    }
    return Failure::Reason::None;
}

bool interixMatters(std::uint32_t before, std::uint32_t after) noexcept
{
    if ((after & AttributeBits::System) == 0)
        return false;
    return (before & AttributeBits::System) == 0 || ((before & AttributeBits::Hidden) != 0 && (after & AttributeBits::Hidden) == 0);
}

bool showsInterixFiles(const StoreFile& file) noexcept
{
#ifdef __linux__
    // fstatfs takes a path-only descriptor too; where it fails, the file is
    // judged as ntfs-3g would judge it.
    struct statfs fs;
    return systemCalls().fstatfs(file.fd, &fs) != 0 || static_cast<unsigned long>(fs.f_type) == FuseMagic;
#else
    (void)file;
    return false;
#endif
}

namespace {

bool managedBySamba(const std::optional<DosAttributeRecord>& record) noexcept
{
    return record && record->form() == DosAttributeRecord::Form::Binary;
}

} // namespace

std::uint32_t dosRecordWord(const std::optional<DosAttributeRecord>& record, mode_t mode) noexcept
{
    if (managedBySamba(record))
        return record->attributes();
    std::uint32_t word = record ? record->attributes() : 0;
    if ((mode & S_IWUSR) == 0)
        word |= AttributeBits::ReadOnly;
    return word;
}

bool readOnlyInStep(const std::optional<DosAttributeRecord>& record, mode_t mode) noexcept
{
    const bool inRecord = record && (record->attributes() & AttributeBits::ReadOnly) != 0;
    const bool inPermission = (mode & S_IWUSR) == 0;
    // Without a record Samba shows no read-only (it takes none from the
    // permission where it stores attributes: smbd's fdos_mode): a file that
    // only its permission makes read-only is not in step.
    // Samba keeps read-only in its record alone and leaves the permission
    // writable, so that it can write the record again when a client clears
    // it: a file that Samba shows read-only is in step whatever the mode.
    if (managedBySamba(record))
        return inRecord || !inPermission;
    return inRecord == inPermission;
}

DosRecordChange planDosRecordChange(const std::optional<DosAttributeRecord>& record, bool recordsKept, mode_t mode,
                                    std::uint32_t requested, ReadOnlyRule rule)
{
    DosRecordChange change;
    const std::uint32_t before = dosRecordWord(record, mode);
    const bool readOnlyAfter = (requested & AttributeBits::ReadOnly) != 0;
    // Read-only asked for is true (or false) in the record and in the
    // permission alike, whatever either said before; left as it is, it
    // stays as each of them holds it.
    if (rule == ReadOnlyRule::BothStores) {
        // On a file that Samba manages, setting read-only leaves the
        // permission writable as Samba does: smbd (4.17, measured) refuses a
        // client's clearing of read-only with NT_STATUS_ACCESS_DENIED once
        // the owner cannot write the file.
        if (readOnlyAfter && (mode & AllWrite) != 0 && !managedBySamba(record))
            change.permission = PermissionChange::RemoveWrite;
        else if (!readOnlyAfter && (mode & S_IWUSR) == 0)
            change.permission = PermissionChange::GiveWriteBack;
    }

    if (!recordsKept) {
        // Read-only alone can be kept, as the permission.
        change.refusal = cannotKeepReason(before, withFourBits(before, requested), AttributeBits::ReadOnly);
        if (change.refusal != Failure::Reason::None)
            change.permission = PermissionChange::None;
        return change;
    }

    const std::uint32_t stored = record ? record->attributes() : 0;
    std::uint32_t bits = requested;
    if (rule == ReadOnlyRule::AsStored)
        bits = (bits & ~AttributeBits::ReadOnly) | (stored & AttributeBits::ReadOnly);
    DosAttributeRecord updated = record ? *record : DosAttributeRecord::textRecord(0);
    updated.replaceAttributeBits(bits);
    if (updated.attributes() != stored)
        change.record = std::move(updated);
    return change;
}

} // namespace nerika::posix
