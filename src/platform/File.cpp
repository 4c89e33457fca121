/*
 * Holds a path with its name and passes each attribute read or write to NativeFileSystem by that
 * path, so copies of a File never disagree about the word.
 */
#include "platform/File.h"

#include <utility>

#include "platform/NativeFileSystem.h"
#include "platform/PathParts.h"

namespace nerika {

File::File(std::string path, std::string name)
    : m_path(std::move(path))
    , m_name(std::move(name))
{
}

std::uint32_t File::Attributes() const
{
    return NativeFileSystem::readAttributes(m_path);
}

void File::setAttributes(std::uint32_t attributes) const
{
    NativeFileSystem::writeAttributes(m_path, attributes);
}

std::string File::ParentFolder() const
{
    return PathParts::parentFolder(m_path);
}

} // namespace nerika
