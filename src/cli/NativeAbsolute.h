#pragma once

#include <string>

namespace nerika::cli {

// `path` made absolute against the working folder (nothing else of it is
// changed); the path itself when that cannot be done.
std::string absoluteNativePath(const std::string& path);

} // namespace nerika::cli
