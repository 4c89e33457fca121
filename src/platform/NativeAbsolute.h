#pragma once

#include <string>

namespace nerika {

// `path` made absolute against the working folder (nothing else of it is
// changed); the path itself when that cannot be done.
std::string absoluteNativePath(const std::string& path);

// The path as the user typed it, followed once to what it names, as chmod
// follows its operands: absolute, every link in it resolved as far as the
// path exists (realpath), "." and ".." taken out, the part that does not
// exist yet (a destination still to be made) kept as written. On Windows the
// path is made absolute and normalised only. The path itself when even that
// cannot be done.
std::string realNativePath(const std::string& path);

} // namespace nerika
