#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_selection/PathArray.h"

namespace nerika::test {

// The first `count` entries of a path table.
std::vector<std::string> firstEntries(const PathArray& table, std::int32_t count);

// Entry `index` of a path table; "" past its end, which ends the list as an
// empty entry does.
std::string entryOf(const PathArray& table, std::size_t index);

// Writes the raw user.DOSATTRIB record of a file, bypassing the service (to
// give a file bits outside the four, or a record that cannot be read).
// Returns false where the platform has no such record.
bool writeRawDosRecord(const std::string& path, std::string_view record);

// Makes a FIFO; false where the platform has none.
bool makeFifo(const std::string& path);

// Gives the path the permission bits `mode` (POSIX) and reports whether it worked.
bool setMode(const std::string& path, unsigned mode);

} // namespace nerika::test
