#pragma once

// Reading and writing a file's attribute word in its volume's store (see
// AttributeStore.h): what FileAttributeHandle and the one-call read of
// NativeFileSystem::readAttributes share.

#include <cstdint>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "platform/DosAttributeRecord.h"
#include "platform/FileAttributeHandle.h"
#include "platform/posix/AttributeStore.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika::posix {

inline constexpr Failure::Operation ReadOperation = Failure::Operation::ReadAttributes;
inline constexpr Failure::Operation ChangeOperation = Failure::Operation::ChangeAttributes;

enum class RecordState { Present, Absent, Unsupported };

struct RecordRead {
    RecordState state = RecordState::Absent;
    std::optional<DosAttributeRecord> record;
};

// What a read of the record came to. A record that is there but cannot be
// understood is an error, so that it is never replaced.
RecordRead interpretRecord(ssize_t length, int error, const std::string& stored, Failure::Operation operation,
                           const std::string& path);

std::uint32_t wordOf(const RecordRead& read, mode_t mode);

// The writers' note of a file (see WritersNote) as far as it is known.
struct NoteRead {
    // Whether it was read (or is known otherwise); `bytes` are nothing
    // where the file has none.
    bool known = false;
    std::optional<std::string> bytes;
};

// The note of the file into `note`, unless it is known already. Failures
// throw Failure with `operation` and `path`.
void readNote(const StoreFile& file, NoteRead& note, Failure::Operation operation, const std::string& path);

// What write() stores over a file whose record reads as `read` and whose
// mode is `mode`: the record (when it changes), the mode after, and what
// becomes of the writers' note.
struct PlannedWrite {
    DosRecordChange change;
    mode_t wanted = 0;
    enum class Note { Leave, Write, Remove };
    Note note = Note::Leave;
    // The note to write.
    std::string noteBytes;
};

// `note` is read from `file` where the plan needs it and it is not known:
// clearing read-only, and setting it where no note is written (one left from
// an earlier read-only that someone else lifted since goes).
PlannedWrite planWrite(const RecordRead& read, mode_t mode, std::uint32_t attributes, mode_t mask,
                       FileAttributeHandle::ReadOnly readOnly, const StoreFile& file, NoteRead& note,
                       const std::string& path);

// A regular file opened below its folder: for reading where its rights allow
// it, else as a mere O_PATH reference whose record is reached through
// /proc/self/fd (the kernel gives no f*xattr on such a descriptor).
struct OpenedFile {
    Descriptor fd;
    bool pathOnly = false;
    std::string procPath;
    struct stat status {};
};

OpenedFile openRegularFile(const Place& place, Failure::Operation operation, const std::string& path);

ssize_t readRecordOf(const OpenedFile& file, std::string& stored);

StoreFile storeFileOf(const OpenedFile& file);

} // namespace nerika::posix
