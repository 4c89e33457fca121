#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/Failure.h"

namespace nerika::cli {

// A failure in the run's language: "path: what failed: why"; after its path
// where that is shown already, "what failed: why"; and why alone.
std::string failureText(const Failure& failure);
std::string failureTextAfterPath(const Failure& failure);
std::string failureReason(const Failure& failure);

// Writes the program's message and, on the line below when there is one, the
// reason ("path: what failed: the system's error"), then flushes. On a
// terminal the reason is escaped as TerminalText shows names: a path in it
// is anyone's name.
void writeErrorMessage(std::ostream& err, std::string_view message, const Failure& reason, bool terminal);

} // namespace nerika::cli
