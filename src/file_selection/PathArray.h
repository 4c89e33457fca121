#pragma once

#include <string>
#include <vector>

namespace nerika {

// TargetFiles and FolderList: tables of paths owned by the caller. They start
// empty and grow as the collector writes them; the first empty entry, or the
// end of the table, ends the list.
using PathArray = std::vector<std::string>;

inline PathArray makePathArray()
{
    return PathArray();
}

// Empties the table. Its storage stays for the next collection to reuse.
inline void clearPathArray(PathArray& array)
{
    array.clear();
}

} // namespace nerika
