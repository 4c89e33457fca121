#pragma once

#include <exception>
#include <string>

namespace nerika {

// Why something failed, for the user: which path, which operation and the
// system's error, written as "path: operation: error". A reason without a path
// or an operation leaves that part out; an empty reason says nothing.
struct FailureReason {
    std::string path;
    std::string operation;
    std::string systemError;

    bool empty() const noexcept { return path.empty() && operation.empty() && systemError.empty(); }
    std::string text() const;

    // The reason that a FileSystemError carries; for any other exception, its what().
    static FailureReason of(const std::exception& error);
    // The reason why the change of `file` failed: the error's own, naming
    // `file` when the error names no path, or when what it names is not there
    // (the file, or a folder above it that vanished during the run: each file
    // of such a folder is named once, by its own path).
    static FailureReason ofFile(const std::exception& error, const std::string& file);

    friend bool operator==(const FailureReason&, const FailureReason&) = default;
};

} // namespace nerika
