#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "attribute_change/AttributeChange.h"
#include "platform/FailureReason.h"
#include "platform/FileState.h"

namespace nerika {

class FileAttributeHandle;

// The change of one file's attributes in two steps, for a caller that must
// note the file's state before anything of it is written (the journal of a
// run): opening reads the file once and says what it holds and what the
// change will make of it; apply() then changes it from that same read, as
// ChangeFileAttributes would. The file stays open and locked against other
// runs between the two steps.
class PendingAttributeChange {
public:
    // Opens and reads the file. Failures throw, as the opening of the file in
    // ChangeFileAttributes fails (FileSystemError with path and reason).
    // With `waitForOtherRuns` false, a file that another run (or another
    // pending change of this one, through a second name) holds is opened but
    // not read: ready() is then false until waitAndRead().
    PendingAttributeChange(const std::string& path, const AttributeChange& change, bool waitForOtherRuns = true);
    ~PendingAttributeChange();
    PendingAttributeChange(PendingAttributeChange&&) noexcept;
    PendingAttributeChange& operator=(PendingAttributeChange&&) noexcept;

    // Whether the file is held and read.
    bool ready() const noexcept;
    // Waits until the file is free, then reads it. Throws as the constructor.
    void waitAndRead();

    // The file's stored state before the change.
    const FileState& before() const noexcept { return m_before; }
    // The four bits that the change leaves.
    std::uint32_t after() const noexcept { return m_after; }
    // Whether the change writes anything: it alters the four bits, or
    // brings the two places of read-only (record and permission) in step.
    bool changesAnything() const noexcept { return m_writes; }

    // Makes the change (once ready). Returns false on failure, with `failure` saying why;
    // bits written before the failure stay written. Call it once.
    bool apply(FailureReason& failure);

private:
    void read();

    std::unique_ptr<FileAttributeHandle> m_file;
    FileState m_before;
    std::uint32_t m_after = 0;
    AttributeChange m_change;
    bool m_writes = false;
};

} // namespace nerika
