#pragma once

#include <string>

#include "platform/FileState.h"

namespace nerika {

// Reads and puts back the whole stored state of a regular file (see
// FileState), through the file opened as a change of its attributes opens it
// (FileAttributeHandle: no symbolic link followed on the way or at the end,
// held against other runs of the program while it is read or written).
// Failures throw FileSystemError.
class FileStateStore {
public:
    static FileState read(const std::string& path);

    // Puts the record of the volume's store and the permission of `state`
    // back as they were read (a record that the file did not have is removed
    // again); on a volume that keeps the bits in its directory entry, the
    // four bits.
    static void restore(const std::string& path, const FileState& state);
};

} // namespace nerika
