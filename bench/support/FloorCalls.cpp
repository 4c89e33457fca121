/*
 * Reads and writes an attribute word as hexadecimal text in one extended attribute, each with a
 * single system call that does not follow a symbolic link.
 */
#include "FloorCalls.h"

#include <cstdio>
#include <cstdlib>

#include <sys/xattr.h>

namespace nerika::bench {

namespace {

constexpr const char* RecordName = "user.DOSATTRIB";

} // namespace

std::uint32_t floorRead(const std::string& path)
{
    char value[64];
    const ssize_t length = ::lgetxattr(path.c_str(), RecordName, value, sizeof value - 1);
    if (length <= 0)
        return 0;
    // lgetxattr adds no terminator, so the byte held back above takes the one strtoul needs; the
    // text 0x22 gives 34.
    value[length] = '\0';
    return static_cast<std::uint32_t>(std::strtoul(value, nullptr, 16));
}

bool floorWrite(const std::string& path, std::uint32_t word)
{
    char value[16];
    const int length = std::snprintf(value, sizeof value, "0x%x", word);
    return ::lsetxattr(path.c_str(), RecordName, value, static_cast<std::size_t>(length), 0) == 0;
}

} // namespace nerika::bench
