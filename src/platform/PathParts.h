#pragma once

#include <string>
#include <string_view>

namespace nerika {

// Pieces of native paths (see NativePath.h), without asking the file system.
namespace PathParts {

// True for a root: "/" on POSIX, a drive root such as "C:\" on Windows.
bool isRoot(std::string_view path);

// The folder path in folder-list form: trailing separators dropped, except
// for a root, which keeps exactly one ("/a/b/" -> "/a/b", "//" -> "/").
std::string normalizeFolder(std::string_view path);

// A folder path as the user or the shell may give it, in the folder list's
// form: on Windows "/" turned into "\\" and a bare drive "C:" into "C:\\";
// doubled separators collapsed (but for the "\\\\" that opens a Windows
// network path); trailing separators dropped except for a root
// ("/a//b///" -> "/a/b").
std::string tidyFolder(std::string_view path);

// The length of the root at the start of a tidied path ("/"; on Windows also
// "C:\\", a network path's "\\\\" and a lone "\\"); 0 for a relative path.
std::size_t tidyRootLength(std::string_view path);

// The last component ("" for a root). Expects a path without trailing
// separators, or a root.
std::string lastComponent(std::string_view path);

// The folder that holds the path's last component, in folder-list form:
// "/a/b.txt" -> "/a", "/b.txt" -> "/"; "." for a bare name.
std::string parentFolder(std::string_view path);

} // namespace PathParts
} // namespace nerika
