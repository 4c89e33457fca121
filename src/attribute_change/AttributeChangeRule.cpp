/*
 * Decides whether two masks and a keep flag set, clear or leave one attribute bit, and applies
 * that decision to four bits in turn to give the attributes after a change.
 */
#include "attribute_change/AttributeChangeRule.h"

#include <array>

#include "platform/AttributeBits.h"

namespace nerika::AttributeChangeRule {

namespace {

bool hasBit(std::int16_t mask, std::uint32_t bit)
{
    // The step through 16 unsigned bits prevents sign extension: a mask of -32768 becomes 0x8000
    // and not 0xFFFF8000, which would seem to name higher bits as well.
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(mask)) & bit) != 0;
}

} // namespace

BitChange forBit(std::uint32_t bit, std::int16_t OnMask, std::int16_t OffMask, bool KeepOriginal)
{
    if (hasBit(OnMask, bit))
        return BitChange::Set;
    if ((hasBit(OffMask, bit) && KeepOriginal) || !KeepOriginal)
        return BitChange::Clear;
    return BitChange::Leave;
}

std::uint32_t attributesAfter(std::uint32_t before, std::int16_t OnMask, std::int16_t OffMask, bool KeepOriginal)
{
    constexpr std::array<std::uint32_t, 4> bits{AttributeBits::ReadOnly, AttributeBits::Hidden,
                                                AttributeBits::System, AttributeBits::Archive};
    std::uint32_t after = before & AttributeBits::All;
    for (const std::uint32_t bit : bits) {
        // Without KeepOriginal no bit is left alone: a read-only file changed with just Hidden in
        // OnMask comes out hidden and no longer read-only.
        switch (forBit(bit, OnMask, OffMask, KeepOriginal)) {
        case BitChange::Set:
            after |= bit;
            break;
        case BitChange::Clear:
            after &= ~bit;
            break;
        case BitChange::Leave:
            break;
        }
    }
    return after;
}

} // namespace nerika::AttributeChangeRule
