#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Failure.h"
#include "platform/FileState.h"

namespace nerika {

// One regular file held open for the change of its attribute word. Opening
// fails as FileSystemService::getfile does (missing, a link, not a regular
// file, a link anywhere on the way). While the handle lives, other runs of
// the program that change the same file wait for it (an advisory lock), so
// that a read and the write built on it are never split by another writer.
// The first read goes to the file; after that the handle knows the word (it
// read it, or wrote it), and reads cost nothing. Failures throw Failure.
class FileAttributeHandle {
public:
    // How the opening waits for another run that holds the file.
    enum class LockWait {
        Wait,
        // Opens the file without waiting: then locked() may be false, and
        // lock() must be called (it waits) before the file is read. A caller
        // that holds other files open drops them first, so that two callers
        // never wait for each other.
        DoNotWait,
    };

    // How long a lock that another program holds is asked for before the
    // file counts as in use (the opening, or lock(), then fails).
    static constexpr int LockWaitSeconds = 5;

    explicit FileAttributeHandle(const std::string& path);
    FileAttributeHandle(const std::string& path, LockWait wait);
    ~FileAttributeHandle();
    FileAttributeHandle(const FileAttributeHandle&) = delete;
    FileAttributeHandle& operator=(const FileAttributeHandle&) = delete;

    const std::string& path() const noexcept { return m_path; }
    // False while a handle opened without waiting waits for its lock().
    bool locked() const noexcept { return m_locked; }
    void lock();
    // The file's attribute word, as File::Attributes gives it.
    std::uint32_t read();
    // The file's stored state as the handle has read it (the four bits, the
    // permission, the record of the volume's store byte for byte): what an
    // undo of the changes made through this handle needs. Ask before the
    // first write. A record that only some changes touch (the note of the
    // writers that setting read-only took) is read and listed only where
    // the change planned last touches it, or where nothing was planned; with
    // `journaled` (a state that state() gave before a change) only where
    // `journaled` lists it.
    FileState state(const FileState* journaled = nullptr);
    // Puts back a state that state() gave: the store's record byte for byte
    // (removed again where the file had none), then the permission, or on a
    // volume that keeps the bits in its directory entry the four bits.
    // Failures throw Failure; after it the handle reads the file anew.
    void restore(const FileState& state);
    // Whether a change asks for read-only (to set or to clear it), or leaves
    // it as the file has it. On a volume that keeps read-only in two places
    // (a record and the write permission), read-only asked for is made true,
    // or false, in both; left, each place keeps what it holds.
    enum class ReadOnly { Asked, Left };

    // The state that writing `attributes` over a file in the state `from`
    // leaves on this file's volume, as write() makes it: the store's record
    // byte for byte and the permission, the write bits that clearing
    // read-only gives back limited by `creationMask` (the mask of the
    // process that wrote). The file itself is not touched.
    // `readOnly` as the write was asked.
    FileState stateAfter(const FileState& from, std::uint32_t attributes, std::uint32_t creationMask,
                         ReadOnly readOnly = ReadOnly::Asked);
    // The file mode creation mask of this process (0 where there is none).
    static std::uint32_t creationMask();
    // Why the file's volume cannot keep the four bits of `attributes` on
    // this file as it is now: a bit that its store cannot hold, or a bit
    // that would make the file something other than a regular file.
    // Failure::Reason::None when it can.
    Failure::Reason refusal(std::uint32_t attributes);
    // Whether write() of `attributes` would write anything: the word
    // differs, or read-only is asked for and the file's two places of it
    // disagree.
    bool needsWrite(std::uint32_t attributes, ReadOnly readOnly = ReadOnly::Asked);
    // Stores a new attribute word, as File::setAttributes does, whole or not
    // at all: a change that refusal() names is refused before anything is
    // written, and when one step of the write fails after another took, the
    // step that took is put back (the failure's reason says whether it was).
    void write(std::uint32_t attributes, ReadOnly readOnly = ReadOnly::Asked);

    struct State;

private:
    void takeLock(LockWait wait);

    std::string m_path;
    bool m_locked = false;
    std::unique_ptr<State> m_state;
};

} // namespace nerika
