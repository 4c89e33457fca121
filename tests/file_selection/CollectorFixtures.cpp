/*
 * Bounded reads of a path table, and small wrappers that put a file into a state a test needs.
 * Each wrapper turns its system call's status into a bool, and where the platform branch lacks the
 * call it returns false and leaves the path alone.
 */
#include "CollectorFixtures.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace nerika::test {

std::vector<std::string> firstEntries(const PathArray& table, std::int32_t count)
{
    std::vector<std::string> entries;
    // A count of zero or less gives an empty list, so the cast never sees a negative index.
    for (std::int32_t i = 0; i < count && static_cast<std::size_t>(i) < table.size(); ++i)
        entries.push_back(table.string(static_cast<std::size_t>(i)));
    return entries;
}

std::string entryOf(const PathArray& table, std::size_t index)
{
    return index < table.size() ? table.string(index) : std::string();
}

bool writeRawDosRecord(const std::string& path, std::string_view record)
{
#ifdef __linux__
    // Flags of 0 create the attribute or replace an existing one.
    return ::lsetxattr(path.c_str(), "user.DOSATTRIB", record.data(), record.size(), 0) == 0;
#else
    (void)path;
    (void)record;
    return false;
#endif
}

bool makeFifo(const std::string& path)
{
#ifdef _WIN32
    (void)path;
    return false;
#else
    // The process umask can clear bits of 0644.
    return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

bool setMode(const std::string& path, unsigned mode)
{
#ifdef _WIN32
    (void)path;
    (void)mode;
    return false;
#else
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
#endif
}

} // namespace nerika::test
