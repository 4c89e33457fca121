#include "attribute_change/PendingAttributeChange.h"

#include "attribute_change/FileAttributesChangeModule.h"
#include "platform/AttributeBits.h"
#include "platform/FileAttributeHandle.h"

namespace nerika {

PendingAttributeChange::PendingAttributeChange(const std::string& path, const AttributeChange& change,
                                               bool waitForOtherRuns)
    : m_file(std::make_unique<FileAttributeHandle>(path, waitForOtherRuns ? FileAttributeHandle::LockWait::Wait
                                                                          : FileAttributeHandle::LockWait::DoNotWait))
    , m_change(change)
{
    if (m_file->locked())
        read();
}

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
    m_before = m_file->state();
    m_after = m_change.after(m_before.attributes);
    m_writes = m_file->needsWrite((m_file->read() & ~AttributeBits::All) | m_after,
                                  readOnlyOf(m_change));
}

PendingAttributeChange::~PendingAttributeChange() = default;
PendingAttributeChange::PendingAttributeChange(PendingAttributeChange&&) noexcept = default;
PendingAttributeChange& PendingAttributeChange::operator=(PendingAttributeChange&&) noexcept = default;

bool PendingAttributeChange::apply(FailureReason& failure)
{
    return ChangeAttributesOf(*m_file, m_change, failure);
}

} // namespace nerika
