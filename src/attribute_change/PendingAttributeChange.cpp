#include "attribute_change/PendingAttributeChange.h"

#include <exception>

#include "platform/AttributeBits.h"
#include "platform/FileAttributeHandle.h"

namespace nerika {

namespace {

FileAttributeHandle::ReadOnly readOnlyOf(const AttributeChange& change)
{
    return change.asksReadOnly() ? FileAttributeHandle::ReadOnly::Asked : FileAttributeHandle::ReadOnly::Left;
}

} // namespace

PendingAttributeChange::PendingAttributeChange(const std::string& path, const AttributeChange& change,
                                               bool waitForOtherRuns)
    : m_file(std::make_unique<FileAttributeHandle>(path, waitForOtherRuns ? FileAttributeHandle::LockWait::Wait
                                                                          : FileAttributeHandle::LockWait::DoNotWait))
    , m_change(change)
{
    if (m_file->locked())
        read();
}

PendingAttributeChange::~PendingAttributeChange() = default;
PendingAttributeChange::PendingAttributeChange(PendingAttributeChange&&) noexcept = default;
PendingAttributeChange& PendingAttributeChange::operator=(PendingAttributeChange&&) noexcept = default;

bool PendingAttributeChange::ready() const noexcept
{
    return m_file->locked();
}

void PendingAttributeChange::waitAndRead()
{
    m_file->lock();
    read();
}

void PendingAttributeChange::read()
{
    // The plan: the four bits that the change leaves, every other bit of the
    // word as read.
    m_word = m_file->read();
    m_wordAfter = m_word;
    m_after = m_change.after(m_word);
    m_writes = m_file->needsWrite((m_word & ~AttributeBits::All) | m_after, readOnlyOf(m_change));
}

const FileState& PendingAttributeChange::before()
{
    if (!m_before)
        m_before = m_file->state();
    return *m_before;
}

bool PendingAttributeChange::apply(Failure& failure)
{
    try {
        // No file is left with part of a change (its read-only changed, say,
        // and its hidden bit refused).
        m_file->write((m_word & ~AttributeBits::All) | m_after, readOnlyOf(m_change));
        // The handle read back what it wrote: asking it costs nothing.
        m_wordAfter = m_file->read();
        m_written = m_writes;
        return true;
    } catch (const std::exception& error) {
        failure = Failure::of(error);
        if (failure.path().empty())
            failure = failure.withPath(m_file->path());
        m_wordAfter = m_word;
        return false;
    }
}

bool PendingAttributeChange::fourBitsKept() const noexcept
{
    return (m_wordAfter & AttributeBits::All) == (m_word & AttributeBits::All);
}

} // namespace nerika
