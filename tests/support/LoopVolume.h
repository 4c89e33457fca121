#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "support/SmallTmpfs.h"

namespace nerika::test {

// An ext4 volume on a loop device whose image lies on a small tmpfs of its
// own: the volume says it has room, but what is written to it can fail on
// its way to the image, once the tmpfs under it is full (a backing store that
// runs out at write-back). The image is made with its metadata written out,
// so that only file data needs new room. Root only; mounted() is false and
// whyNot() says why elsewhere.
class LoopVolume {
public:
    LoopVolume(std::size_t backingBytes, std::size_t volumeBytes);
    ~LoopVolume();
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    bool mounted() const noexcept { return m_mounted; }
    const std::string& whyNot() const noexcept { return m_whyNot; }
    const std::string& root() const noexcept { return m_root; }
    std::string path(std::string_view relative) const;

private:
    std::unique_ptr<SmallTmpfs> m_backing;
    std::string m_root;
    std::string m_device;
    bool m_mounted = false;
    std::string m_whyNot;
};

} // namespace nerika::test
