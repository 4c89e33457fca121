/*
 * Turns a caught exception into a path, an operation and an error text, and joins these into one
 * line for the user.
 */
#include "platform/FailureReason.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/FileSystemError.h"

namespace nerika {

std::string FailureReason::text() const
{
    std::string joined;
    for (const std::string* part : {&path, &operation, &systemError}) {
        if (part->empty())
            continue;
        // Tests the text so far, not the position, so a skipped part leaves no stray separator:
        // "/a", "" and "denied" give "/a: denied".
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

FailureReason FailureReason::ofFile(const std::exception& error, const std::string& file)
{
    FailureReason reason = of(error);
    if (reason.path.empty()) {
        reason.path = file;
        return reason;
    }
    // Only a FileSystemError fills the path in of(), so the cast succeeds here; it is needed for
    // the error code.
    if (const auto* fileSystemError = dynamic_cast<const FileSystemError*>(&error)) {
        const int code = fileSystemError->errorCode();
#ifdef _WIN32
        const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
#else
        const bool missing = code == ENOENT;
#endif
        if (missing)
            reason.path = file;
    }
    return reason;
}

} // namespace nerika
