#pragma once

#include <string>
#include <string_view>

namespace nerika {

// Names as a terminal may show them. A name can hold anything but "/" and
// NUL; written raw, an escape sequence in it would move the cursor, erase or
// recolour what the terminal shows. On a terminal (as `ls -b` does) control
// characters (C0, DEL and the C1 range), bytes that are not valid UTF-8 and
// the backslash itself are shown as C escapes: \n, \t, ..., \\ and \ooo (the
// byte in octal). Into a pipe or a file names go raw.
namespace TerminalText {

// `name` escaped as above; printable text (valid UTF-8) is left as it is.
std::string escaped(std::string_view name);

// escaped(name) on a terminal, the name itself anywhere else.
inline std::string shown(std::string_view name, bool terminal)
{
    return terminal ? escaped(name) : std::string(name);
}

} // namespace TerminalText
} // namespace nerika
