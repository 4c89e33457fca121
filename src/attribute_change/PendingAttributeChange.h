#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "attribute_change/AttributeChange.h"
#include "platform/Failure.h"
#include "platform/FileState.h"

namespace nerika {

class FileAttributeHandle;

// The change of one file's attributes, in the steps that every change of a
// file takes: open (the file found, and locked against other runs), read and
// plan (its word, and what the change makes of it), write, read back.
// ChangeFileAttributes takes the steps one after the other; a caller that
// must note the file's state before anything of it is written (the journal of
// a run) notes it between the plan and the write, from the same read. The
// file stays open and locked between the steps.
class PendingAttributeChange {
public:
    // Opens the file, then reads it and plans the change. Failures throw, as
    // the opening of the file in ChangeFileAttributes fails (Failure
    // with path and reason). With `waitForOtherRuns` false, a file that
    // another run (or another pending change of this one, through a second
    // name) holds is opened but not read: ready() is then false until
    // waitAndRead().
    PendingAttributeChange(const std::string& path, const AttributeChange& change, bool waitForOtherRuns = true);
    ~PendingAttributeChange();
    PendingAttributeChange(PendingAttributeChange&&) noexcept;
    PendingAttributeChange& operator=(PendingAttributeChange&&) noexcept;

    // Whether the file is held and read.
    bool ready() const noexcept;
    // Waits until the file is free, then reads it. Throws as the constructor.
    void waitAndRead();

    // The file's stored state before the change (the four bits, the
    // permission, the store's record byte for byte), once ready.
    const FileState& before();
    // The four bits that the change leaves.
    std::uint32_t after() const noexcept { return m_after; }
    // Whether the change writes anything: it alters the four bits, or
    // brings the two places of read-only (record and permission) in step.
    bool changesAnything() const noexcept { return m_writes; }

    // Writes the change (once ready) and reads it back. The file's store
    // takes it whole in one write, and refuses one that it cannot keep whole
    // before anything is written; when a later step fails, the step that took
    // is put back. Returns false on failure, with `failure` saying why. Call
    // it once.
    bool apply(Failure& failure);
    // After apply(): whether it wrote anything.
    bool written() const noexcept { return m_written; }
    // After apply(): whether the file's four bits read as they did before
    // (already as asked, or a change that failed).
    bool fourBitsKept() const noexcept;

private:
    void read();

    std::unique_ptr<FileAttributeHandle> m_file;
    AttributeChange m_change;
    // The word as read, and as it reads after apply().
    std::uint32_t m_word = 0;
    std::uint32_t m_wordAfter = 0;
    std::optional<FileState> m_before;
    std::uint32_t m_after = 0;
    bool m_writes = false;
    bool m_written = false;
};

} // namespace nerika
