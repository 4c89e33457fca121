/*
 * Builds the what() text as "operation path: reason" and keeps the parts; the base comes first,
 * before the strings are moved.
 */
#include "platform/FileSystemError.h"

#include <utility>

namespace nerika {

FileSystemError::FileSystemError(std::string operation, std::string path, int errorCode, std::string reason)
    : std::runtime_error(operation + " " + path + ": " + reason)
    , m_operation(std::move(operation))
    , m_path(std::move(path))
    , m_errorCode(errorCode)
    , m_reason(std::move(reason))
{
}

} // namespace nerika
