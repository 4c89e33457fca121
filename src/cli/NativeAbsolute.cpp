/*
 * Makes native path strings absolute through std::filesystem, with error codes instead of
 * exceptions for failed lookups. absoluteNativePath leaves links alone; realNativePath also
 * normalises and, outside Windows, resolves them.
 */
#include "cli/NativeAbsolute.h"

#include <filesystem>
#include <system_error>

namespace nerika::cli {

std::string absoluteNativePath(const std::string& path)
{
    std::error_code error;
#ifdef _WIN32
    // The string holds UTF-8; a path built from plain char would be read in the ANSI code page.
    const std::filesystem::path given(std::u8string(path.begin(), path.end()));
    const std::filesystem::path absolute = std::filesystem::absolute(given, error);
    if (error)
        return path;
    const std::u8string text = absolute.u8string();
    return std::string(text.begin(), text.end());
#else
    if (!path.empty() && path.front() == '/')
        return path;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? path : absolute.string();
#endif
}

std::string realNativePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code error;
#ifdef _WIN32
    const std::filesystem::path given(std::u8string(path.begin(), path.end()));
    const std::filesystem::path absolute = std::filesystem::absolute(given, error);
    if (error)
        return path;
    const std::u8string text = absolute.lexically_normal().u8string();
    return std::string(text.begin(), text.end());
#else
    const std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    // For a relative path of which nothing exists, weakly_canonical may give a relative result, so
    // success alone is not enough.
    if (!error && real.is_absolute())
        return real.lexically_normal().string();
    // This fallback removes ".." by text alone, without following links.
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? path : absolute.lexically_normal().string();
#endif
}

} // namespace nerika::cli
