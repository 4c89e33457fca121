/*
 * Finds the last folder name by text search alone, without touching the disk, so "/a/b" gives "b".
 */
#include "change_run/GetFolderName.h"

#include "platform/NativePath.h"

namespace nerika {

std::string GetFolderName(const std::string& path)
{
    if (NativePath::endsWithSeparator(path))
        return "Drive";
    const std::string::size_type last = path.rfind(NativePath::Separator);
    if (last == std::string::npos)
        return {};
    return path.substr(last + 1);
}

} // namespace nerika
