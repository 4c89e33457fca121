/*
 * Makes paths absolute through std::filesystem, using the error_code overloads so that a failed
 * lookup falls back to a simpler answer instead of throwing filesystem_error.
 */
#include "platform/NativeAbsolute.h"

#include <filesystem>
#include <system_error>

namespace nerika {

#ifdef _WIN32
namespace {

// The absolute form of a UTF-8 path (its "." and ".." taken out when
// `normal`), or the path itself when it has none.
std::string absoluteUtf8(const std::string& path, bool normal)
{
    std::error_code error;
    // The u8string tells the library that the bytes are UTF-8; a plain std::string would be read
    // in the system's code page.
    const std::filesystem::path given(std::u8string(path.begin(), path.end()));
    std::filesystem::path absolute = std::filesystem::absolute(given, error);
    if (error)
        return path;
    if (normal)
        absolute = absolute.lexically_normal();
    const std::u8string text = absolute.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace
#endif

std::string absoluteNativePath(const std::string& path)
{
#ifdef _WIN32
    return absoluteUtf8(path, false);
#else
    std::error_code error;
    // An absolute path skips the conversion and comes back byte for byte.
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
#ifdef _WIN32
    return absoluteUtf8(path, true);
#else
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    // When not even the first component exists, weakly_canonical may succeed with a relative path,
    // which goes on to the fallback.
    if (!error && real.is_absolute())
        return real.lexically_normal().string();
    // Here ".." is taken out by text alone, links unresolved: /a/link/../b becomes /a/b.
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? path : absolute.lexically_normal().string();
#endif
}

} // namespace nerika
