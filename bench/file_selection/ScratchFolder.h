#pragma once

#include <string>

namespace nerika::bench {

// A fresh folder under $TMPDIR (or /tmp) for one benchmark run, removed with
// everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& root() const noexcept { return m_root; }

private:
    std::string m_root;
};

} // namespace nerika::bench
