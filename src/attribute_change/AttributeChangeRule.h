#pragma once

#include <cstdint>

namespace nerika {

// What a change with the given masks and keep flag does to one file: the rule
// that ChangeFileAttributes applies bit by bit, and that a preview of a run
// applies to the attributes a file has now.
namespace AttributeChangeRule {

enum class BitChange { Set, Clear, Leave };

// The set mask wins; a bit not to be set is cleared when the clear mask names
// it or when the original attributes are not kept; otherwise it is left.
BitChange forBit(std::uint32_t bit, std::int16_t OnMask, std::int16_t OffMask, bool KeepOriginal);

// The four bits of AttributeBits::All as they read after the change of a file
// whose attributes read `before`; bits outside the four are not included.
std::uint32_t attributesAfter(std::uint32_t before, std::int16_t OnMask, std::int16_t OffMask, bool KeepOriginal);

} // namespace AttributeChangeRule
} // namespace nerika
