#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nerika {

class File;

// A real folder (never reached through a symbolic link), as handed out by
// FileSystemService::getfolder or Folder::subfolders. Failures throw
// Failure.
class Folder {
public:
    const std::string& Path() const noexcept { return m_path; }
    // The folder's own name, without its parent path ("" for a root).
    const std::string& Name() const noexcept { return m_name; }
    // The regular files directly inside, sorted by name (byte order).
    std::vector<File> Files() const;
    // Those of them whose name `wanted` accepts (called once a file, on this thread).
    std::vector<File> Files(const std::function<bool(const std::string& name)>& wanted) const;
    // The real folders directly inside, sorted by name (byte order).
    std::vector<Folder> subfolders() const;

private:
    friend class FileSystemService;
    Folder(std::string path, std::string name);

    std::string m_path;
    std::string m_name;
};

} // namespace nerika
