#include "platform/PathParts.h"

#include "platform/NativePath.h"

namespace nerika::PathParts {

namespace {

// Length of the root at the start of `path`: 1 for "/" on POSIX, 3 for "C:\"
// on Windows, 0 when the path does not start with a root.
std::size_t rootLength(std::string_view path)
{
#ifdef _WIN32
    if (path.size() >= 3 && path[1] == ':' && path[2] == NativePath::Separator)
        return 3;
    return 0;
#else
    return !path.empty() && path[0] == NativePath::Separator ? 1 : 0;
#endif
}

} // namespace

bool isRoot(std::string_view path)
{
    const std::size_t root = rootLength(path);
    if (root == 0)
        return false;
    return path.find_first_not_of(NativePath::Separator, root) == std::string_view::npos;
}

std::string normalizeFolder(std::string_view path)
{
    const std::size_t root = rootLength(path);
    std::size_t end = path.size();
    while (end > root && path[end - 1] == NativePath::Separator)
        --end;
    return std::string(path.substr(0, end));
}

std::string lastComponent(std::string_view path)
{
    if (isRoot(path))
        return {};
    const std::size_t separator = path.rfind(NativePath::Separator);
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string parentFolder(std::string_view path)
{
    const std::size_t separator = path.rfind(NativePath::Separator);
    if (separator == std::string_view::npos)
        return ".";
    const std::string_view holder = path.substr(0, separator);
    if (rootLength(path) > separator)
        return std::string(path.substr(0, rootLength(path)));
    return normalizeFolder(holder);
}

} // namespace nerika::PathParts
