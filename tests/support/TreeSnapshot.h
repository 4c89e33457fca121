#pragma once

#include <map>
#include <string>

namespace nerika::test {

// Everything below a folder, by path relative to it: for a file its bytes and
// attribute word, for a folder or link its kind (and a link's target). Two
// snapshots compare equal when nothing below the folder was made, removed or
// changed in between.
using TreeSnapshot = std::map<std::string, std::string>;

TreeSnapshot snapshotTree(const std::string& folder);

// The attribute word of one file, read through the file-system service.
unsigned attributesOf(const std::string& path);

} // namespace nerika::test
