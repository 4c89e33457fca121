#pragma once

#include <string>
#include <string_view>

namespace nerika {

// The value of one hexadecimal digit, in either case; -1 for any other character.
int hexDigit(char c);
// Lower-case hexadecimal digits of `bytes`, two a byte.
std::string hexOf(std::string_view bytes);
// The same digits appended to `out`.
void appendHex(std::string& out, std::string_view bytes);
// The bytes of `digits` (two hexadecimal digits a byte, in either case);
// false when they are not that.
bool fromHex(std::string_view digits, std::string& bytes);

} // namespace nerika
