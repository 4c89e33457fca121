#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nerika {

// UTF-8 as the front ends and the core read and write it.
namespace Utf8Text {

// The length of the well-formed UTF-8 sequence at the start of `text` (1 to
// 4), or 0 when its first byte does not begin one (a stray continuation byte,
// an overlong form, a surrogate, a value above U+10FFFF, or a cut-off end).
std::size_t sequenceLength(std::string_view text) noexcept;

// The code point of a well-formed sequence of `length` bytes.
char32_t decode(std::string_view text, std::size_t length) noexcept;

// The UTF-8 of `point` (at most U+10FFFF), appended to `out`.
void append(std::string& out, char32_t point);

} // namespace Utf8Text
} // namespace nerika
