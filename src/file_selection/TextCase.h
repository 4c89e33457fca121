#pragma once

#include <string>
#include <string_view>

namespace nerika {

// Upper-case conversion for the one comparison that ignores case, the
// extension filter. Text is UTF-8 (the bytes of a native name): every valid
// UTF-8 sequence is mapped to its upper-case letter, ASCII and beyond (a
// full-width "ｔｘｔ" becomes "ＴＸＴ"); bytes that do not form a valid sequence
// are kept as they are, so a name that is not valid UTF-8 still compares
// byte for byte.
namespace TextCase {

std::string toUpper(std::string_view text);

} // namespace TextCase
} // namespace nerika
