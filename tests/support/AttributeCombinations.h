#pragma once

#include <cstdint>

#include "platform/AttributeBits.h"

namespace nerika::test {

// The sixteen combinations of the four bits, numbered 0 to 15: bit 0 of the
// index read-only, bit 1 hidden, bit 2 system, bit 3 archive.
inline std::uint32_t attributeCombination(int index)
{
    std::uint32_t bits = 0;
    if (index & 1)
        bits |= AttributeBits::ReadOnly;
    if (index & 2)
        bits |= AttributeBits::Hidden;
    if (index & 4)
        bits |= AttributeBits::System;
    if (index & 8)
        bits |= AttributeBits::Archive;
    return bits;
}

} // namespace nerika::test
