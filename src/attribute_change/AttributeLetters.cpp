/*
 * Turns attribute letters into bits and bits back into letters, both by walking
 * AttributeTable::ByBit, so the table alone settles which letters count and in what order they are
 * written.
 */
#include "attribute_change/AttributeLetters.h"

#include "attribute_change/AttributeTable.h"

namespace nerika::AttributeLetters {

std::optional<std::uint32_t> parse(std::string_view letters)
{
    std::uint32_t bits = 0;
    for (const char letter : letters) {
        const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
        bool known = false;
        for (const AttributeTable::Attribute& attribute : AttributeTable::ByBit) {
            if (attribute.letter == upper) {
                bits |= attribute.bit;
                known = true;
            }
        }
        // The dash that format writes is in no row: "R-S-" gives nullopt.
        if (!known)
            return std::nullopt;
    }
    return bits;
}

std::string format(std::uint32_t attributes)
{
    std::string text;
    for (const AttributeTable::Attribute& attribute : AttributeTable::ByBit)
        text += (attributes & attribute.bit) != 0 ? attribute.letter : '-';
    return text;
}

} // namespace nerika::AttributeLetters
