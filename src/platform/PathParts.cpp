/*
 * Cuts and cleans native path strings by their characters alone. tidyFolder is the one that turns
 * "/" into a backslash on Windows; the other functions search as the path stands. Two measures of
 * a root are in use: rootLength knows just "/" or a drive root, while tidyRootLength also counts
 * the backslashes that open a network path.
 */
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

std::size_t tidyRootLength(std::string_view path)
{
#ifdef _WIN32
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\')
        return 3;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')
        return 2;
    return path.size() >= 1 && path[0] == '\\' ? 1 : 0;
#else
    return !path.empty() && path[0] == '/' ? 1 : 0;
#endif
}

bool isRoot(std::string_view path)
{
    const std::size_t root = rootLength(path);
    if (root == 0)
        return false;
    // Further separators still make a root: "//" has root length 1 and nothing but separators from
    // index 1 on.
    return path.find_first_not_of(NativePath::Separator, root) == std::string_view::npos;
}

std::string normalizeFolder(std::string_view path)
{
    const std::size_t root = rootLength(path);
    std::size_t end = path.size();
    // Stopping at the root keeps its one separator: for "//" the end goes from 2 to 1.
    while (end > root && path[end - 1] == NativePath::Separator)
        --end;
    return std::string(path.substr(0, end));
}

std::string tidyFolder(std::string_view path)
{
    std::string text(path);
#ifdef _WIN32
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }
    // Must come before the root is measured: tidyRootLength gives 0 for "C:" but 3 once the
    // backslash is there.
    if (text.size() == 2 && text[1] == ':')
        text.push_back('\\');
#endif
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Compares with the last character kept, so a run of any length shrinks to one separator.
        const bool doubled = text[i] == NativePath::Separator && !result.empty()
            && result.back() == NativePath::Separator;
#ifdef _WIN32
        if (doubled && i == 1)
            result.push_back(text[i]); // the "\\\\" that opens a network path
        else if (!doubled)
            result.push_back(text[i]);
#else
        if (!doubled)
            result.push_back(text[i]);
#endif
    }
    const std::size_t root = tidyRootLength(result);
    while (result.size() > root && result.size() > 1 && NativePath::endsWithSeparator(result))
        result.pop_back();
    return result;
}

std::string lastComponent(std::string_view path)
{
    if (isRoot(path))
        return {};
    const std::size_t separator = path.rfind(NativePath::Separator);
    // A path ending in a separator gives "", since substr accepts a start equal to the size.
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string parentFolder(std::string_view path)
{
    const std::size_t separator = path.rfind(NativePath::Separator);
    if (separator == std::string_view::npos)
        return ".";
    const std::string_view holder = path.substr(0, separator);
    // The separator found is the root's own: in "/b.txt" it is at 0 and the root length is 1, so
    // the root is returned whole.
    if (rootLength(path) > separator)
        return std::string(path.substr(0, rootLength(path)));
    // "/a//b" leaves "/a/" as holder, which still needs its trailing separator dropped.
    return normalizeFolder(holder);
}

} // namespace nerika::PathParts
