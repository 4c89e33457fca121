#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "file_selection/PathArray.h"
#include "platform/Failure.h"

namespace nerika {

// Builds the list of target files: the full paths of the files in one folder,
// or in a folder's whole tree, whose extension and attributes pass the filter.
// An instance holds the two counters; the caller owns the two tables.
class GetSelectedFileModule {
public:
    // Returns false on any failure, leaving what it wrote up to then in place.
    bool CollectSelectedFiles(const std::string& startFolder,
                              PathArray& TargetFiles,
                              PathArray& FolderList,
                              const std::string& ExtensionFilter,
                              std::int16_t FilterMask,
                              bool includeSubfolders,
                              bool ExactMatch);

    // Pre-order walk below `folder`; entries from FolderCount + 1 upwards.
    bool CollectSubFolders(std::string folder, PathArray& FolderList);

    // Whether one file, named `name` with attribute word `attributes`, passes
    // the filter as CollectSelectedFiles applies it to each file it meets.
    static bool FilePasses(const std::string& name, std::uint32_t attributes, const std::string& ExtensionFilter,
                           std::int16_t FilterMask, bool ExactMatch);
    // Whether the filter needs a file's attributes at all.
    static bool FilterReadsAttributes(std::int16_t FilterMask, bool ExactMatch) { return ExactMatch || FilterMask != 0; }
    // Text after the last "." of the name; "" when there is none or it ends the name.
    static std::string GetExtension(const std::string& name);

    // Number of entries written to TargetFiles by the current or last call.
    std::int32_t FileCount = 0;
    // Number of subfolders counted by the walk (index of FolderList's last entry).
    std::int32_t FolderCount = 0;
    // Why the current or last call failed (empty after a call that succeeded).
    nerika::Failure Failure;

    // Threads that list the folders and read the attributes: 0 as many as
    // the machine runs at once (at most 16); 1 does it all in the caller's
    // thread. The result is the same either way.
    unsigned attributeReaders = 0;

    // When set, each file selected is handed to it, in the order of the
    // table, as soon as the walk has it, instead of being written into
    // TargetFiles (FileCount counts it all the same); returning false ends
    // the collection there, as one that went through.
    std::function<bool(std::string_view path)> fileSelected;

private:
    // The walk from `startFolder` (its whole tree with includeSubfolders),
    // writing FolderList from FolderCount + 1 on and, when given, the files
    // selected into TargetFiles from FileCount on.
    bool scan(const std::string& startFolder, PathArray* TargetFiles, PathArray& FolderList,
              const std::string& ExtensionFilter, std::int16_t FilterMask, bool includeSubfolders, bool ExactMatch);
};

} // namespace nerika
