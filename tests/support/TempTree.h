#pragma once

#include <string>
#include <string_view>

namespace nerika::test {

// A fresh folder under $TMPDIR (or /tmp) for one test, removed with all that
// is in it when the object goes, even when the test left parts of it read-only.
// Relative paths use "/" and may name folders that do not exist yet.
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The folder itself, in folder-list form (no trailing separator).
    const std::string& root() const noexcept { return m_root; }
    // root + separator + relative, with "/" turned into the native separator.
    std::string path(std::string_view relative) const;
    // Creates the file (and its folders) with the given content; returns its path.
    std::string addFile(std::string_view relative, std::string_view content = {}) const;
    // Creates the folder (and its parents); returns its path.
    std::string addFolder(std::string_view relative) const;

private:
    std::string m_root;
};

// True when the tests run with the rights of an ordinary user (not root).
bool runningAsOrdinaryUser();

} // namespace nerika::test
