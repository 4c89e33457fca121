#pragma once

#include <cstdint>
#include <string>

namespace nerika {

// A regular file (never a symbolic link, device, socket or FIFO) as handed out
// by FileSystemService::getfile or Folder::Files. Cheap to copy; every
// attribute read goes to the file system afresh. Failures throw Failure.
class File {
public:
    const std::string& Path() const noexcept { return m_path; }
    // The file's name with its extension, without its folder.
    const std::string& Name() const noexcept { return m_name; }
    // The current attribute word: the four bits of AttributeBits plus any
    // other bits the platform keeps.
    std::uint32_t Attributes() const;
    // Stores a new attribute word. Fails when the path is a symbolic link by now.
    void setAttributes(std::uint32_t attributes) const;
    // Full path of the folder holding the file, in folder-list form.
    std::string ParentFolder() const;

private:
    friend class FileSystemService;
    friend class Folder;
    File(std::string path, std::string name);

    std::string m_path;
    std::string m_name;
};

} // namespace nerika
