#include "attribute_change/ChangeForecast.h"

#include "attribute_change/AttributeChangeRule.h"
#include "platform/AttributeBits.h"
#include "platform/FileAttributeHandle.h"

namespace nerika {

ChangeForecast ChangeForecast::of(const std::string& path, std::int16_t OnMask, std::int16_t OffMask,
                                  bool KeepOriginal)
{
    // A preview never waits for a run that holds the file.
    FileAttributeHandle file(path, FileAttributeHandle::LockWait::DoNotWait);
    return of(file, OnMask, OffMask, KeepOriginal);
}

ChangeForecast ChangeForecast::of(FileAttributeHandle& file, std::int16_t OnMask, std::int16_t OffMask,
                                  bool KeepOriginal)
{
    ChangeForecast forecast;
    const std::uint32_t word = file.read();
    forecast.before = word & AttributeBits::All;
    forecast.after = AttributeChangeRule::attributesAfter(forecast.before, OnMask, OffMask, KeepOriginal);
    if (const char* why = file.refusal((word & ~AttributeBits::All) | forecast.after))
        forecast.refusal = Failure(file.path(), Failure::Operation::ChangeAttributes, Failure::Reason::Described, why, ENOTSUP);
    return forecast;
}

} // namespace nerika
