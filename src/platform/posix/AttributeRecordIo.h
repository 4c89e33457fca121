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

// What write() stores over a file whose record reads as `read` and whose
// mode is `mode`: the record (when it changes) and the mode after.
struct PlannedWrite {
    DosRecordChange change;
    mode_t wanted = 0;
};

PlannedWrite planWrite(const RecordRead& read, mode_t mode, std::uint32_t attributes, mode_t mask,
                       FileAttributeHandle::ReadOnly readOnly, const StoreFile& file);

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
