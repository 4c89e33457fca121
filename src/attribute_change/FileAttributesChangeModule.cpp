#include "attribute_change/FileAttributesChangeModule.h"

#include <array>
#include <exception>
#include <optional>

#include "attribute_change/AttributeChangeRule.h"
#include "attribute_change/AttributeTarget.h"
#include "attribute_change/FileAttributeTarget.h"
#include "platform/AttributeBits.h"
#include "platform/FileAttributeHandle.h"
#include "platform/FileSystemError.h"

namespace nerika {

namespace {

// The change itself; a failed read or write throws out of it, leaving the
// writes before it in place.
void applyChange(AttributeTarget& target, std::int16_t OnMask, std::int16_t OffMask, bool KeepOriginal)
{
    if (OnMask == 0 && !KeepOriginal) {
        target.writeAttributes(0);
        return;
    }
    // By bit value, not in the panel's row order. Every write changes one bit
    // of a word read just before it, so the bits written earlier and any bits
    // outside the four are carried as they are.
    constexpr std::array<std::uint32_t, 4> order{AttributeBits::ReadOnly, AttributeBits::Hidden,
                                                 AttributeBits::System, AttributeBits::Archive};
    for (const std::uint32_t bit : order) {
        switch (AttributeChangeRule::forBit(bit, OnMask, OffMask, KeepOriginal)) {
        case AttributeChangeRule::BitChange::Set:
            if ((target.readAttributes() & bit) == 0)
                target.writeAttributes(target.readAttributes() | bit);
            break;
        case AttributeChangeRule::BitChange::Clear:
            if ((target.readAttributes() & bit) != 0)
                target.writeAttributes(target.readAttributes() & ~bit);
            break;
        case AttributeChangeRule::BitChange::Leave:
            break;
        }
    }
}

} // namespace

bool ChangeAttributesOf(AttributeTarget& target, std::int16_t OnMask, std::int16_t OffMask, bool KeepOriginal)
{
    try {
        applyChange(target, OnMask, OffMask, KeepOriginal);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ChangeAttributesOf(FileAttributeHandle& file, std::int16_t OnMask, std::int16_t OffMask, bool KeepOriginal,
                        FailureReason& failure)
{
    try {
        FileAttributeTarget target(file);
        applyChange(target, OnMask, OffMask, KeepOriginal);
        return true;
    } catch (const std::exception& error) {
        failure = FailureReason::of(error);
        if (failure.path.empty())
            failure.path = file.path();
        return false;
    }
}

bool ChangeFileAttributes(const std::string& path, std::int16_t OnMask, std::int16_t OffMask, bool KeepOriginal,
                          FailureReason& failure)
{
    std::optional<FileAttributeHandle> file;
    try {
        // One open file for the whole change: it is found and checked once,
        // and other runs changing it wait until this change is done.
        file.emplace(path);
    } catch (const std::exception& error) {
        failure = FailureReason::of(error);
        if (failure.path.empty())
            failure.path = path;
        return false;
    }
    return ChangeAttributesOf(*file, OnMask, OffMask, KeepOriginal, failure);
}

bool ChangeFileAttributes(const std::string& path, std::int16_t OnMask, std::int16_t OffMask, bool KeepOriginal)
{
    FailureReason unused;
    return ChangeFileAttributes(path, OnMask, OffMask, KeepOriginal, unused);
}

} // namespace nerika
