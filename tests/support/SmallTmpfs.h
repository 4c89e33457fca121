#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nerika::test {

// A small tmpfs of its own, mounted at a fresh folder for one test and
// unmounted when the object goes: a disk that fills up, or (after
// makeReadOnly) one that cannot be written, for root as for anyone. Only root
// may mount; elsewhere (and on systems without tmpfs) mounted() is false and
// whyNot() says why, for the test to skip.
class SmallTmpfs {
public:
    explicit SmallTmpfs(std::size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const noexcept { return m_mounted; }
    const std::string& whyNot() const noexcept { return m_whyNot; }

    const std::string& root() const noexcept { return m_root; }
    std::string path(std::string_view relative) const;

    // Mounts it again read-only; false when that failed.
    bool makeReadOnly();

private:
    std::string m_root;
    std::string m_options;
    bool m_mounted = false;
    std::string m_whyNot;
};

} // namespace nerika::test
