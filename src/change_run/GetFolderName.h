#pragma once

#include <string>

namespace nerika {

// The name that copy mode gives the destination folder, after the current
// folder: the text after the path's last separator, "Drive" for a root (a
// path that ends in the separator), "" for a text without a separator.
std::string GetFolderName(const std::string& path);

} // namespace nerika
