#pragma once

namespace nerika {

// Counts one selection of the file list made from code for as long as it
// lives, so that the list's selection handler can tell it from a click.
// Nested selections count up.
class CodeSelection {
public:
    explicit CodeSelection(int& depth) : m_depth(depth) { ++m_depth; }
    ~CodeSelection() { --m_depth; }
    CodeSelection(const CodeSelection&) = delete;
    CodeSelection& operator=(const CodeSelection&) = delete;

private:
    int& m_depth;
};

} // namespace nerika
