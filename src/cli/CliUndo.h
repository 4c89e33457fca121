#pragma once

#include <string>

#include "cli/CliCommands.h"
#include "cli/CliProgressLine.h"

namespace nerika::cli {

// `nerika-cli undo FILE`: puts every file of a change journal back as it was
// before the run, newest entry first, through the same store a change uses.
// A file is put back only when it still reads as the run left it (its four
// bits as the run made them, its permission otherwise as it was); a file that
// reads as before the run (never changed, or already put back) is left alone;
// any other file was changed since: it is not touched and is named, and the
// exit status is 1. Returns the exit status.
class CliUndo {
public:
    explicit CliUndo(CliCommands::Console console);

    int run(const std::string& journalPath);
    // --last: the newest run kept in the state folder (see RunJournals) that
    // has not been undone; it is named as undone once its journal was read.
    int runLast();
    // --list: the runs kept, oldest first, one a line.
    int list();

    // --json: each file's outcome and the summary as JSON Lines on standard output.
    void setJson(bool json) noexcept { m_json = json; }
    // -q: only the files not put back, and the counts when there are any.
    void setQuiet(bool quiet) noexcept { m_quiet = quiet; }
    // --no-progress: no progress line even on a terminal.
    void setProgressShown(bool shown) noexcept { m_progress.setEnabled(shown && m_console.errorIsTerminal); }

private:
    // `journalRead` is told whether the journal could be read.
    int run(const std::string& journalPath, bool* journalRead);

    CliCommands::Console m_console;
    bool m_json = false;
    bool m_quiet = false;
    CliProgressLine m_progress;
};

} // namespace nerika::cli
