/*
 * Works out, bit by bit, what a change does to an attribute word. forBit decides for one bit from
 * the two masks and the keep flag; after applies that decision to each entry of the attribute
 * table, and asksReadOnly puts the same question for one bit, so the precedence is settled in one
 * place.
 */
#include "attribute_change/AttributeChange.h"

#include "attribute_change/AttributeTable.h"
#include "platform/AttributeBits.h"

namespace nerika {

AttributeChange::BitChange AttributeChange::forBit(std::uint32_t bit) const noexcept
{
    if ((set & bit) != 0)
        return BitChange::Set;
    if ((clear & bit) != 0 || !keep)
        return BitChange::Clear;
    return BitChange::Leave;
}

std::uint32_t AttributeChange::after(std::uint32_t before) const noexcept
{
    std::uint32_t result = before & AttributeBits::All;
    for (const AttributeTable::Attribute& attribute : AttributeTable::ByBit) {
        switch (forBit(attribute.bit)) {
        case BitChange::Set:
            result |= attribute.bit;
            break;
        case BitChange::Clear:
            result &= ~attribute.bit;
            break;
        case BitChange::Leave:
            break;
        }
    }
    return result;
}

bool AttributeChange::asksReadOnly() const noexcept
{
    return forBit(AttributeBits::ReadOnly) != BitChange::Leave;
}

AttributeChange AttributeChange::fromSwitches(const std::array<int, 8>& switchValues, bool keep)
{
    AttributeChange change;
    change.keep = keep;
    for (std::size_t row = 0; row < AttributeTable::PanelRowBits.size(); ++row) {
        if (switchValues[row] == 1)
            change.set += AttributeTable::PanelRowBits[row];
        // The clearing switch of a row sits four places after its setting switch: row 1 reads
        // indexes 1 and 5. With both ticked the bit lands in both masks, and forBit answers Set.
        if (switchValues[row + 4] == 1)
            change.clear += AttributeTable::PanelRowBits[row];
    }
    return change;
}

} // namespace nerika
