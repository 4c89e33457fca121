#pragma once

#include <string>
#include <vector>

namespace nerika {

// TargetFiles and FolderList: fixed tables of 100,001 paths (indices 0 to
// 100000) owned by the caller. The first empty entry ends the list.
using PathArray = std::vector<std::string>;

inline constexpr int PathArraySize = 100001;
inline constexpr int PathArrayLastIndex = PathArraySize - 1;

inline PathArray makePathArray()
{
    return PathArray(PathArraySize);
}

// Sets every entry to the empty string; the table keeps its size.
inline void clearPathArray(PathArray& array)
{
    for (std::string& entry : array)
        entry.clear();
}

} // namespace nerika
