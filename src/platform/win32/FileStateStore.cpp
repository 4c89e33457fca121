#include "platform/FileStateStore.h"

#include "platform/AttributeBits.h"
#include "platform/NativeFileSystem.h"

namespace nerika {

// Windows keeps the four bits in the file's attribute word, which is the
// whole state here.
FileState FileStateStore::read(const std::string& path, const std::string&)
{
    FileState state;
    state.attributes = NativeFileSystem::readAttributes(path) & AttributeBits::All;
    return state;
}

void FileStateStore::restore(const std::string& path, const FileState& state, const std::string&)
{
    if ((NativeFileSystem::readAttributes(path) & AttributeBits::All) != state.attributes)
        NativeFileSystem::writeAttributes(path, state.attributes);
}

} // namespace nerika
