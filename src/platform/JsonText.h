#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nerika {

// Writing JSON text for the command line's --json output and its journal.
//
// Strings are bytes (a path is whatever the file system holds). Valid UTF-8
// is written as it is, with the escapes JSON requires and with every control
// character (C0, DEL, C1) as \u00XX, so that a line is safe on a terminal.
// A byte that is not part of valid UTF-8 (always 0x80 to 0xFF) is written as
// \udcXX, XX being the byte in hex: the lone low surrogates U+DC80 to U+DCFF,
// which no valid UTF-8 text yields. This is the "surrogateescape" convention
// (in Python, os.fsencode(json.loads(line)["path"]) gives the bytes back), and
// JsonValue::parse reads it back into the same bytes.
namespace JsonText {

// `bytes` as a JSON string, quotes included, appended to `out`.
void appendString(std::string& out, std::string_view bytes);

inline std::string quoted(std::string_view bytes)
{
    std::string out;
    appendString(out, bytes);
    return out;
}

} // namespace JsonText
} // namespace nerika
