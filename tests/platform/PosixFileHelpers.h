#pragma once

// Direct system calls for setting up and checking the fixtures of the
// platform tests, independent of the code under test.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/posix/PosixFileSystem.h"

namespace nerika::test {

inline constexpr const char* RecordName = "user.DOSATTRIB";

inline void setRecord(const std::string& path, const std::string& value)
{
    ASSERT_EQ(::lsetxattr(path.c_str(), RecordName, value.data(), value.size(), 0), 0) << path;
}

// The raw record (or another extended attribute `name`), or nothing when
// the file has none.
inline std::optional<std::string> recordOf(const std::string& path, const char* name = RecordName)
{
    char buffer[512];
    const ssize_t length = ::lgetxattr(path.c_str(), name, buffer, sizeof buffer);
    if (length < 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(length));
}

// The note of the writers that setting read-only took, or nothing.
inline std::optional<std::string> writersNoteOf(const std::string& path)
{
    return recordOf(path, "user.nerika.writers");
}

inline mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

inline void setMode(const std::string& path, mode_t mode)
{
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

inline void makeLink(const std::string& target, const std::string& linkPath)
{
    ASSERT_EQ(::symlink(target.c_str(), linkPath.c_str()), 0) << linkPath;
}

inline bool isLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

inline bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

inline std::string linkTarget(const std::string& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// Sets the process's file mode creation mask for one scope.
class ScopedUmask {
public:
    // The code under test reads the mask once; it is told of each change.
    explicit ScopedUmask(mode_t mask) : m_saved(::umask(mask)) { posix::forgetCreationMask(); }
    ~ScopedUmask()
    {
        ::umask(m_saved);
        posix::forgetCreationMask();
    }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_saved;
};

inline std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace nerika::test
