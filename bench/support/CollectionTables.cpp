/*
 * Empties both tables and then runs the collector into them, so that no entry of an earlier
 * collection stays, and hands the collector's result back unchanged.
 */
#include "CollectionTables.h"

namespace nerika::bench {

bool CollectionTables::collect(const std::string& folder, const std::string& extension, std::int16_t filterMask,
                               bool includeSubfolders, bool exactMatch)
{
    clearPathArray(TargetFiles);
    clearPathArray(FolderList);
    return collector.CollectSelectedFiles(folder, TargetFiles, FolderList, extension, filterMask, includeSubfolders,
                                          exactMatch);
}

} // namespace nerika::bench
