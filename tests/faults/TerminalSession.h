#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nerika::test {

// One run of a program on a pseudo terminal of its own: standard input and
// standard error are the terminal, standard output too unless `outputToPipe`.
struct TerminalRun {
    int exitCode = -1;
    // Everything the terminal showed (the echo of the typed answer included).
    std::string shown;
    // Standard output when it went into a pipe.
    std::string out;
};

// Runs `program`; once `prompt` has appeared on the terminal, calls
// `atPrompt` (while the program waits for its answer) and types `answer`.
// With an empty prompt nothing is typed. A run longer than two minutes is killed.
TerminalRun runOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& prompt, const std::function<void()>& atPrompt,
                          const std::string& answer, bool outputToPipe = false);

} // namespace nerika::test
