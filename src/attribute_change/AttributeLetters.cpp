#include "attribute_change/AttributeLetters.h"

#include "platform/AttributeBits.h"

namespace nerika::AttributeLetters {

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

} // namespace nerika::AttributeLetters
