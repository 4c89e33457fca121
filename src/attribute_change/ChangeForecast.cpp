/*
 * Works out, without writing, what a change would leave of a file's four attribute bits and
 * whether the file would refuse it.
 */
#include "attribute_change/ChangeForecast.h"

#include "platform/AttributeBits.h"
#include "platform/FileAttributeHandle.h"

namespace nerika {

ChangeForecast ChangeForecast::of(const std::string& path, const AttributeChange& change)
{
    // A preview never waits for a run that holds the file.
    FileAttributeHandle file(path, FileAttributeHandle::LockWait::DoNotWait);
    return of(file, change);
}

ChangeForecast ChangeForecast::of(FileAttributeHandle& file, const AttributeChange& change)
{
    ChangeForecast forecast;
    const std::uint32_t word = file.read();
    forecast.before = word & AttributeBits::All;
    forecast.after = change.after(forecast.before);
    // Bits outside the four are asked about as read, so the question concerns the whole word that
    // PendingAttributeChange::apply would write.
    if (const Failure::Reason why = file.refusal((word & ~AttributeBits::All) | forecast.after); why != Failure::Reason::None)
        forecast.refusal = Failure(file.path(), Failure::Operation::ChangeAttributes, why, std::string(), ENOTSUP);
    return forecast;
}

} // namespace nerika
