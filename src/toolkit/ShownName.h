#pragma once

#include <QString>

#include <string_view>

namespace nerika {

// A path or a name (the system's bytes) as the windows show it: whole, with
// control characters, bytes that are not UTF-8 and the backslash escaped as
// the command line escapes them on a terminal (TerminalText).
QString shownName(std::string_view native);

} // namespace nerika
