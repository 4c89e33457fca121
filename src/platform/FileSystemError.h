#pragma once

#include <stdexcept>
#include <string>

namespace nerika {

// Every failure of the file-system layer is thrown as this one type; callers
// that "return False on any failure" catch it at the top of their body.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(std::string operation, std::string path, int errorCode, std::string reason);

    const std::string& operation() const noexcept { return m_operation; }
    const std::string& path() const noexcept { return m_path; }
    // errno on POSIX, GetLastError() on Windows; 0 when the failure has no system code.
    int errorCode() const noexcept { return m_errorCode; }
    const std::string& reason() const noexcept { return m_reason; }

private:
    std::string m_operation;
    std::string m_path;
    int m_errorCode;
    std::string m_reason;
};

} // namespace nerika
