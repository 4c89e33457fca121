#pragma once

// Makes one file immutable (chattr +i) for the life of this object, on Linux.
// The flag goes again even when the test process is killed half-way (a
// timeout, a crash): a small guard process waits for the end of this one and
// clears it then, so that no run leaves a file behind that nobody can remove.

#include <string>

#include <sys/types.h>

namespace nerika::test {

class ScopedImmutableFile {
public:
    // isSet() is false where the file system or the rights refuse the flag.
    explicit ScopedImmutableFile(std::string path);
    ~ScopedImmutableFile();
    ScopedImmutableFile(const ScopedImmutableFile&) = delete;
    ScopedImmutableFile& operator=(const ScopedImmutableFile&) = delete;

    bool isSet() const noexcept { return m_set; }
    const std::string& path() const noexcept { return m_path; }

private:
    std::string m_path;
    bool m_set = false;
    int m_guardPipe = -1;
    pid_t m_guard = -1;
};

} // namespace nerika::test
