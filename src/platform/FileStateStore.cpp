/*
 * Opens a temporary FileAttributeHandle for each call, so the file is held only until that
 * statement ends.
 */
#include "platform/FileStateStore.h"

#include "platform/FileAttributeHandle.h"

namespace nerika {

FileState FileStateStore::read(const std::string& path)
{
    return FileAttributeHandle(path).state();
}

void FileStateStore::restore(const std::string& path, const FileState& state)
{
    FileAttributeHandle(path).restore(state);
}

} // namespace nerika
