#pragma once

#include <cstdint>
#include <string>

#include "file_selection/GetSelectedFileModule.h"
#include "file_selection/PathArray.h"

namespace nerika::bench {

// The two tables of a collection and the collector that fills them, as the
// main window keeps them.
struct CollectionTables {
    PathArray TargetFiles = makePathArray();
    PathArray FolderList = makePathArray();
    GetSelectedFileModule collector;

    // Clears both tables, as every caller does before a collection, and
    // collects the files of `folder` that pass the filters.
    bool collect(const std::string& folder, const std::string& extension, std::int16_t filterMask,
                 bool includeSubfolders, bool exactMatch);
};

} // namespace nerika::bench
