#pragma once

// Where a volume keeps the four attribute bits, and the rules of each place.
// Every volume has one store, found from its file system type (statfs) and,
// where the type alone does not tell (ntfs-3g and other FUSE file systems,
// exFAT), from a probe of the volume's own attribute; found once per device.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/CopyReport.h"
#include "platform/DosAttributeRecord.h"
#include "platform/Failure.h"

namespace nerika::posix {

enum class StoreKind {
    // user.DOSATTRIB and, for read-only, the write permission (ext4, xfs,
    // btrfs, tmpfs and every other file system). A volume without user
    // extended attributes keeps read-only alone, as the permission.
    DosRecord,
    // The volume's own attribute word, system.ntfs_attrib (ntfs-3g, ntfs3).
    Ntfs,
    // The directory entry's attribute byte, through FAT_IOCTL_GET_ATTRIBUTES
    // and FAT_IOCTL_SET_ATTRIBUTES (vfat, msdos, and exFAT where its driver
    // offers them).
    Fat,
    // The server's attribute word through user.cifs.dosattrib (cifs, smb3).
    SmbMount,
};

// The attribute word of a file on NTFS, native byte order, 4 bytes.
inline constexpr const char* NtfsWordName = "system.ntfs_attrib";
// The attribute word of a file on an SMB mount, little-endian u32.
inline constexpr const char* SmbWordName = "user.cifs.dosattrib";

// What the store of a device is asked to find out when its type does not
// tell: whether a file of it carries system.ntfs_attrib (FUSE), and whether
// it answers FAT_IOCTL_GET_ATTRIBUTES (exFAT).
struct StoreProbes {
    std::function<bool()> hasNtfsWord;
    std::function<bool()> answersFatIoctl;
};

// The store of the volume on `device` with the statfs type `type`. The
// probes are called only the first time a device is seen with that type.
StoreKind storeKindOf(dev_t device, unsigned long type, const StoreProbes& probes);

// Forgets every device's store (for tests that mount and unmount volumes).
void forgetStoreKinds() noexcept;

// One open regular file as the stores reach it: through a readable
// descriptor, or through /proc/self/fd/N for a path-only one (which takes no
// f*xattr calls and no ioctl).
struct StoreFile {
    int fd = -1;
    // Set for a path-only descriptor.
    const char* procPath = nullptr;
    dev_t device = 0;
};

// The store of the volume that holds the file.
StoreKind storeKindOf(const StoreFile& file);

// The extended attribute `name` of a file or folder (the attribute record
// user.DOSATTRIB, a volume's word, an ACL), through its descriptor or its
// /proc path: the one way the backend reads and writes them. Each returns
// what the system call does (-1 with errno set on failure).
ssize_t getNamed(const StoreFile& file, const char* name, void* value, std::size_t size);
int setNamed(const StoreFile& file, const char* name, const void* value, std::size_t size);
int removeNamed(const StoreFile& file, const char* name);
// The whole value of `name`, however long (see readGrowingValue).
ssize_t readNamed(const StoreFile& file, const char* name, std::string& value);

// The attribute word that a volume of the Ntfs, Fat or SmbMount store keeps
// for the file (NTFS's "normal" dropped), and storing one. Failures throw
// Failure with `operation` and `path`.
// `raw`, when given, receives the 4 bytes as stored (Ntfs and SmbMount only).
std::uint32_t readVolumeWord(StoreKind kind, const StoreFile& file, Failure::Operation operation, const std::string& path,
                             unsigned char (*raw)[4] = nullptr);
// The extended attribute that holds the word of the Ntfs and SmbMount
// stores (nullptr for the others), and the word its 4 bytes stand for.
const char* volumeWordName(StoreKind kind) noexcept;
std::uint32_t volumeWordOf(StoreKind kind, const unsigned char (&bytes)[4]) noexcept;
void writeVolumeWord(StoreKind kind, const StoreFile& file, std::uint32_t word, Failure::Operation operation,
                     const std::string& path);

// `word` with the four bits of AttributeBits::All taken from `bits`; every
// other bit stays as read.
std::uint32_t withFourBits(std::uint32_t word, std::uint32_t bits) noexcept;

// NTFS's FILE_ATTRIBUTE_NORMAL stands for "no other bit" and is no bit of
// the file's own: dropped when read; the volume sets it again when a word
// with no other bit is written.
inline constexpr std::uint32_t NtfsNormal = 0x80;

// The reason that a change from `before` to `after` cannot be kept by a
// volume that keeps only `keepable` of the four bits: CannotKeepHidden for
// the hidden attribute, and so on, for the first bit (read-only, hidden,
// system, archive) that would change and cannot be kept; None when the
// volume keeps every bit that changes.
Failure::Reason cannotKeepReason(std::uint32_t before, std::uint32_t after, std::uint32_t keepable) noexcept;

// ntfs-3g shows a regular file whose word has the system attribute as one of
// Interix's special files when its size and first bytes say so (ntfs-3g's
// ntfs_fuse_getstat): without the hidden attribute, a file of 0 bytes as a
// FIFO and one of 1 byte as a socket; whatever the hidden attribute, a file
// of 24 bytes beginning "IntxCHR\0" or "IntxBLK\0" as a device, and one of 9
// to 8,200 bytes beginning "IntxLNK\1" as a symbolic link. The reason that a
// file of `size` bytes beginning with `head` (its first bytes, up to 8) is
// not to be given the word `word` on such a volume, or None.
inline constexpr std::size_t InterixHeadSize = 8;
Failure::Reason interixRefusal(std::uint32_t word, long long size, std::string_view head) noexcept;
// What such a file would be shown as, or nothing.
std::optional<CopyReport::Special> interixSpecial(std::uint32_t word, long long size, std::string_view head) noexcept;
// Whether a file whose word goes from `before` to `after` needs its size and
// head judged by interixRefusal: the word gains the system attribute, or
// keeps it and loses the hidden one.
bool interixMatters(std::uint32_t before, std::uint32_t after) noexcept;
// Whether the open file's volume is ntfs-3g (a FUSE volume of the Ntfs store).
bool showsInterixFiles(const StoreFile& file) noexcept;

// The attribute word of an open regular file with the permission `mode` in
// the store `kind`, and storing the four bits of `bits` there, for a file
// that this process just made (copy mode across stores): no lifting of
// permissions, nothing to put back.
std::uint32_t readFileWord(StoreKind kind, const StoreFile& file, mode_t mode, Failure::Operation operation,
                           const std::string& path);
// `size` and `head` (the file's first bytes, up to InterixHeadSize) are the
// copied content's: on ntfs-3g a word that would make the file one of
// Interix's special files is refused (see interixRefusal) before it is
// written.
void writeFileBits(StoreKind kind, const StoreFile& file, mode_t mode, std::uint32_t bits, Failure::Operation operation,
                   const std::string& path, long long size, std::string_view head);

// ---------------------------------------------------------------------------
// The rules of the DosRecord store.
//
// Read-only lives in two places: the record and the write permission. A
// file whose record is Samba's binary record reads as Samba shows it (the
// record alone: Samba takes no read-only from the permission where a record
// is); a file with a text record or none is read-only when either says so,
// as Linux programs and Wine see it. A change that asks for read-only (set
// or clear) makes it true, or false, in both; one that leaves it leaves both
// as they are, and the permission changes only when read-only is asked for.

// The attribute word that a file with `record` (or none) and the permission
// `mode` has.
std::uint32_t dosRecordWord(const std::optional<DosAttributeRecord>& record, mode_t mode) noexcept;

// Whether the record and the permission say the same of read-only (a file
// without a record has none in its record); a file where they differ needs
// a write when read-only is asked for, even when its word reads as asked.
bool readOnlyInStep(const std::optional<DosAttributeRecord>& record, mode_t mode) noexcept;

enum class PermissionChange {
    None,
    // Every write permission taken away.
    RemoveWrite,
    // Write given back to the owner, and to the writers the file had before
    // its write was taken away, as far as the file still tells them.
    GiveWriteBack,
};

// What a change does to read-only.
enum class ReadOnlyRule {
    // Read-only as asked, in the record and the permission alike.
    BothStores,
    // Read-only not asked for: each store keeps what it holds.
    AsStored,
};

struct DosRecordChange {
    // The record to store; nothing when the stored one stays.
    std::optional<DosAttributeRecord> record;
    PermissionChange permission = PermissionChange::None;
    // Why the change cannot be made (nothing is to be written then).
    Failure::Reason refusal = Failure::Reason::None;
};

// What storing the four bits of `requested` takes on a file with `record`
// (or none) and the permission `mode`; `recordsKept` is false on a volume
// without user extended attributes.
DosRecordChange planDosRecordChange(const std::optional<DosAttributeRecord>& record, bool recordsKept, mode_t mode,
                                    std::uint32_t requested, ReadOnlyRule rule = ReadOnlyRule::BothStores);

// The writers' note. Setting read-only takes every write bit away; clearing
// it gives write back by a rule (the owner, the writers an ACL names, and
// every class that can read as far as the creation mask allows), which cannot
// know the writers of a group-writable 0664 file under the mask 022. Where
// the rule would not give back what was taken, setting read-only leaves a
// note on the file: the extended attribute WritersName, holding the write
// bits taken and the permission left as two octal numbers ("0220 0444").
// Clearing read-only gives those writers back while the permission is still
// the one left (otherwise the note is stale, and the rule applies), and
// removes the note. Volumes without user extended attributes keep none.
inline constexpr const char* WritersName = "user.nerika.writers";

struct WritersNote {
    mode_t taken = 0;
    mode_t left = 0;

    std::string serialize() const;
    // The note held in `bytes`, or nothing when they are not one.
    static std::optional<WritersNote> parse(std::string_view bytes) noexcept;
};

// The mode that a permission change gives a file of mode `original`.
// `writable` is the mode for GiveWriteBack.
mode_t modeAfter(PermissionChange change, mode_t original, mode_t writable) noexcept;

} // namespace nerika::posix
