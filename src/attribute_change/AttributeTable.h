#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/AttributeBits.h"

namespace nerika {

// The four attributes, each once: its bit, the letter that the command line
// and the file list's tooltip write for it, and the row in which the window's
// switch panel and attribute filter show it. Every list of the four in the
// program is read from here.
namespace AttributeTable {

struct Attribute {
    std::uint32_t bit;
    char letter;
    // The rows stand read-only, hidden, archive, system: not the bits' order.
    std::size_t panelRow;
};

// By bit value: the order in which a change takes the bits, one after the
// other, and in which the letters are written ("RHSA").
inline constexpr std::array<Attribute, 4> ByBit{{
    {AttributeBits::ReadOnly, 'R', 0},
    {AttributeBits::Hidden, 'H', 1},
    {AttributeBits::System, 'S', 3},
    {AttributeBits::Archive, 'A', 2},
}};

namespace detail {
constexpr std::array<std::uint32_t, 4> panelRowBits()
{
    std::array<std::uint32_t, 4> rows{};
    for (const Attribute& attribute : ByBit)
        rows[attribute.panelRow] = attribute.bit;
    return rows;
}
} // namespace detail

// The bit of each row of the switch panel and of the attribute filter:
// index 0 to 3 stand for 1, 2, 32 and 4.
inline constexpr std::array<std::uint32_t, 4> PanelRowBits = detail::panelRowBits();

} // namespace AttributeTable
} // namespace nerika
