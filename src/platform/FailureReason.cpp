#include "platform/FailureReason.h"

#include "platform/FileSystemError.h"

namespace nerika {

std::string FailureReason::text() const
{
    std::string joined;
    for (const std::string* part : {&path, &operation, &systemError}) {
        if (part->empty())
            continue;
        if (!joined.empty())
            joined += ": ";
        joined += *part;
    }
    return joined;
}

FailureReason FailureReason::of(const std::exception& error)
{
    if (const auto* fileSystemError = dynamic_cast<const FileSystemError*>(&error))
        return {fileSystemError->path(), fileSystemError->operation(), fileSystemError->reason()};
    return {{}, {}, error.what()};
}

} // namespace nerika
