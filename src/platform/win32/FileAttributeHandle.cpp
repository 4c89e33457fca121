// The Windows handle reads the word once through the backend and writes
// through it; the system keeps no advisory lock of its own to take here.

#include "platform/FileAttributeHandle.h"

#include "platform/AttributeBits.h"
#include "platform/NativeFileSystem.h"

namespace nerika {

struct FileAttributeHandle::State {
    bool known = false;
    std::uint32_t word = 0;
};

FileAttributeHandle::FileAttributeHandle(const std::string& path)
    : FileAttributeHandle(path, LockWait::Wait)
{
}

FileAttributeHandle::FileAttributeHandle(const std::string& path, LockWait)
    : m_path(path)
    , m_state(std::make_unique<State>())
{
    m_state->word = NativeFileSystem::readAttributes(path);
    m_state->known = true;
}

FileAttributeHandle::~FileAttributeHandle() = default;

void FileAttributeHandle::lock() {}

void FileAttributeHandle::takeLock(LockWait) {}

std::uint32_t FileAttributeHandle::read()
{
    if (!m_state->known) {
        m_state->word = NativeFileSystem::readAttributes(m_path);
        m_state->known = true;
    }
    return m_state->word;
}

FileState FileAttributeHandle::state(const FileState*)
{
    // The attribute word is the whole state that Windows keeps for them.
    FileState state;
    state.attributes = read() & AttributeBits::All;
    return state;
}

void FileAttributeHandle::restore(const FileState& state)
{
    if ((read() & AttributeBits::All) != state.attributes)
        write((read() & ~AttributeBits::All) | state.attributes);
}

FileState FileAttributeHandle::stateAfter(const FileState& from, std::uint32_t attributes, std::uint32_t, ReadOnly)
{
    FileState after = from;
    after.attributes = attributes & AttributeBits::All;
    return after;
}

std::uint32_t FileAttributeHandle::creationMask()
{
    return 0;
}

Failure::Reason FileAttributeHandle::refusal(std::uint32_t)
{
    // NTFS and FAT keep every one of the four bits of a file.
    return Failure::Reason::None;
}

bool FileAttributeHandle::needsWrite(std::uint32_t attributes, ReadOnly)
{
    return ((read() ^ attributes) & AttributeBits::All) != 0;
}

void FileAttributeHandle::write(std::uint32_t attributes, ReadOnly)
{
    NativeFileSystem::writeAttributes(m_path, attributes);
    m_state->word = NativeFileSystem::readAttributes(m_path);
}

} // namespace nerika
