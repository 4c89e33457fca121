#include "platform/NativeFileSystem.h"

#include <algorithm>

namespace nerika {

// The platform parts (posix/, win32/) list in whatever order the system
// gives; the sort here makes every platform enumerate by name.
void NativeFileSystem::listFolder(const std::string& folder, std::vector<std::string>* files,
                                  std::vector<std::string>* folders)
{
    NativeFileSystem::NameSink toFiles;
    NativeFileSystem::NameSink toFolders;
    if (files)
        toFiles = [files](std::string_view name) { files->emplace_back(name); };
    if (folders)
        toFolders = [folders](std::string_view name) { folders->emplace_back(name); };
    forEachName(folder, toFiles, toFolders);
    if (files)
        std::sort(files->begin(), files->end());
    if (folders)
        std::sort(folders->begin(), folders->end());
}

} // namespace nerika
