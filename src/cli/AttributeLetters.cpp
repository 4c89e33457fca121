/*
 * Translates attribute bits to and from three forms: typed letters, a fixed four-place text and
 * the tick values of a panel. The two text forms do not mirror each other: parse() refuses the
 * dashes that format() writes, so a caller must take them out before it parses formatted text.
 */
#include "cli/AttributeLetters.h"

#include <cstddef>

#include "platform/AttributeBits.h"

namespace nerika::cli::AttributeLetters {

std::optional<std::uint32_t> parse(std::string_view letters)
{
    std::uint32_t bits = 0;
    for (const char letter : letters) {
        switch (letter) {
        case 'R':
        case 'r':
            bits |= AttributeBits::ReadOnly;
            break;
        case 'H':
        case 'h':
            bits |= AttributeBits::Hidden;
            break;
        case 'S':
        case 's':
            bits |= AttributeBits::System;
            break;
        case 'A':
        case 'a':
            bits |= AttributeBits::Archive;
            break;
        default:
            // One unknown character drops the bits gathered so far: "RX" gives nullopt, not
            // read-only.
            return std::nullopt;
        }
    }
    return bits;
}

std::string format(std::uint32_t attributes)
{
    std::string text = "----";
    if (attributes & AttributeBits::ReadOnly)
        text[0] = 'R';
    if (attributes & AttributeBits::Hidden)
        text[1] = 'H';
    if (attributes & AttributeBits::System)
        text[2] = 'S';
    if (attributes & AttributeBits::Archive)
        text[3] = 'A';
    return text;
}

std::array<int, 8> switchValues(std::uint32_t setBits, std::uint32_t clearBits)
{
    // The panel's rows, in its order.
    constexpr std::array<std::uint32_t, 4> rowBits{AttributeBits::ReadOnly, AttributeBits::Hidden,
                                                   AttributeBits::Archive, AttributeBits::System};
    // Archive comes before system here, unlike in format(): archive in `setBits` ticks index 2,
    // system in `clearBits` ticks index 3 + 4 = 7.
    std::array<int, 8> values{};
    for (std::size_t row = 0; row < rowBits.size(); ++row) {
        values[row] = (setBits & rowBits[row]) ? 1 : 0;
        values[row + 4] = (clearBits & rowBits[row]) ? 1 : 0;
    }
    return values;
}

} // namespace nerika::cli::AttributeLetters
