#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace nerika {

// One regular file held open for the change of its attribute word. Opening
// fails as FileSystemService::getfile does (missing, a link, not a regular
// file, a link anywhere on the way). While the handle lives, other runs of
// the program that change the same file wait for it (an advisory lock), so
// that a read and the write built on it are never split by another writer.
// The first read goes to the file; after that the handle knows the word (it
// read it, or wrote it), and reads cost nothing. Failures throw FileSystemError.
class FileAttributeHandle {
public:
    explicit FileAttributeHandle(const std::string& path);
    ~FileAttributeHandle();
    FileAttributeHandle(const FileAttributeHandle&) = delete;
    FileAttributeHandle& operator=(const FileAttributeHandle&) = delete;

    const std::string& path() const noexcept { return m_path; }
    // The file's attribute word, as File::Attributes gives it.
    std::uint32_t read();
    // Stores a new attribute word, as File::setAttributes does.
    void write(std::uint32_t attributes);

    struct State;

private:
    std::string m_path;
    std::unique_ptr<State> m_state;
};

} // namespace nerika
