/*
 * Lists a folder afresh on each call and wraps the names found in File or Folder objects with
 * their full paths.
 */
#include "platform/Folder.h"

#include <utility>

#include "platform/File.h"
#include "platform/NativeFileSystem.h"
#include "platform/NativePath.h"

namespace nerika {

Folder::Folder(std::string path, std::string name)
    : m_path(std::move(path))
    , m_name(std::move(name))
{
}

std::vector<File> Folder::Files() const
{
    // An empty function stands for no filter.
    return Files({});
}

std::vector<File> Folder::Files(const std::function<bool(const std::string& name)>& wanted) const
{
    std::vector<std::string> names;
    NativeFileSystem::listFolder(m_path, &names, nullptr);
    std::vector<File> files;
    files.reserve(names.size());
    for (std::string& name : names) {
        // An empty `wanted` must be tested first, since calling it would throw
        // std::bad_function_call.
        if (wanted && !wanted(name))
            continue;
        std::string path = NativePath::join(m_path, name);
        // The path is joined before the name is moved. The private constructor is called here, as
        // a friend, because emplace_back could not reach it.
        files.push_back(File(std::move(path), std::move(name)));
    }
    return files;
}

std::vector<Folder> Folder::subfolders() const
{
    std::vector<std::string> names;
    NativeFileSystem::listFolder(m_path, nullptr, &names);
    std::vector<Folder> folders;
    folders.reserve(names.size());
    for (std::string& name : names) {
        std::string path = NativePath::join(m_path, name);
        folders.push_back(Folder(std::move(path), std::move(name)));
    }
    return folders;
}

} // namespace nerika
