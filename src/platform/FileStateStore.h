#pragma once

#include <string>

#include "platform/FileState.h"

namespace nerika {

// Reads and puts back the whole stored state of a regular file (see
// FileState). When `path` begins with `startFolder`, the start folder is
// opened as named and the rest of the path is walked without following any
// symbolic link and without leaving the start folder (where the kernel can
// refuse them: Linux's openat2); a link at the last component is never
// followed anywhere. Failures throw FileSystemError.
class FileStateStore {
public:
    static FileState read(const std::string& path, const std::string& startFolder = {});

    // Puts the records and the permissions of `state` back as they were read
    // (records that the file did not have are removed again), then makes sure
    // that the four bits read as `state.attributes`, through the volume's own
    // store where the records alone do not do it.
    static void restore(const std::string& path, const FileState& state, const std::string& startFolder = {});
};

} // namespace nerika
