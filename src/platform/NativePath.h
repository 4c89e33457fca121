#pragma once

#include <string>
#include <string_view>

namespace nerika {

// Paths are native strings: the operating system's bytes on POSIX, UTF-8 on
// Windows (converted to UTF-16 at the system call). Folder paths have the
// folder list's form: a root ends in the separator, no other folder does.
namespace NativePath {

#ifdef _WIN32
inline constexpr char Separator = '\\';
#else
inline constexpr char Separator = '/';
#endif

inline bool endsWithSeparator(std::string_view path)
{
    return !path.empty() && path.back() == Separator;
}

// Sets `result` to folder + separator + name, without doubling the separator
// after a root; `result` keeps its storage, so a loop can reuse it.
inline void joinInto(std::string& result, std::string_view folder, std::string_view name)
{
    result.assign(folder);
    if (!endsWithSeparator(folder))
        result.push_back(Separator);
    result.append(name);
}

// folder + separator + name, without doubling the separator after a root.
inline std::string join(std::string_view folder, std::string_view name)
{
    std::string result;
    result.reserve(folder.size() + 1 + name.size());
    joinInto(result, folder, name);
    return result;
}

// The root of the file system that stands where a drive root would:
// "/" on POSIX, "C:\" on Windows.
inline std::string defaultRoot()
{
#ifdef _WIN32
    return "C:\\";
#else
    return "/";
#endif
}

} // namespace NativePath
} // namespace nerika
