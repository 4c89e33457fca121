#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "file_selection/PathArray.h"

namespace nerika::cli {

class CliChangeRunHost;

// The actions of nerika-cli over the core: list, show and change. Parsing is
// done before (CliOptions); each action returns the exit code.
class CliCommands {
public:
    struct Console {
        std::ostream& out;
        std::ostream& err;
        std::istream& in;
        // Questions are asked only when standard input is a terminal.
        bool inputIsTerminal = false;
        // Progress is drawn only when standard error is a terminal.
        bool errorIsTerminal = false;
        // Names written to a terminal have their control characters escaped.
        bool outputIsTerminal = false;
    };

    explicit CliCommands(Console console);

    int run(const CliOptions& options);

private:
    int list(const CliOptions& options);
    int show(const CliOptions& options);
    // The window's change run, with the terminal as its window.
    int change(const CliOptions& options);
    int dryRun(const CliOptions& options);
    // The summary of a change: written, already as asked, failed.
    void writeCounts(const CliChangeRunHost& host);
    // A change that no one can confirm: the targets are shown, nothing is
    // copied or changed.
    int refuseUnasked(const CliOptions& options);
    // False (with the message written) when the copy destination is no folder.
    bool destinationIsAFolder(const std::string& destination);

    // The collector over the full-size tables; false (with the message
    // written) when the collection failed.
    bool collectTargets(const CliOptions& options, PathArray& targets);

    // True while standard output takes what is written; the first write that
    // fails keeps the system's error.
    bool outputTakes();
    // Flushes standard output: `exitCode` when everything was written, else
    // the failure (with its message on standard error).
    int finishOutput(int exitCode);

    Console m_console;
    bool m_outputFailed = false;
    // The run writes JSON Lines.
    bool m_json = false;
    int m_outputError = 0;
};

} // namespace nerika::cli
