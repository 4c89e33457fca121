#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliProgressLine.h"
#include "change_run/ChangeRunHost.h"

namespace nerika::cli {

// The change run on a terminal: the confirmation lists the targets and their
// count where the question is asked (standard error, names escaped when it is
// a terminal), so that a redirected standard output cannot hide them, and
// asks on the terminal (or not at all with --yes; without a terminal it counts
// as Cancel), the progress is drawn on standard error
// when that is a terminal, and the outcome of every target is kept for the
// summary. Messages go to standard error with their reason on the line below,
// except the one of a run that found nothing to change, which ends normally.
class CliChangeRunHost : public ChangeRunHost {
public:
    CliChangeRunHost(CliCommands::Console console, bool assumeYes);

    // A run in copy mode: a failure before the copy is its destination's.
    void setCopyMode(bool copyMode) noexcept { m_copyMode = copyMode; }
    // -q: the targets are not listed when nothing is asked, and a run that
    // finds nothing says nothing; -v: each target is named as it is changed.
    void setQuiet(bool quiet) noexcept { m_quiet = quiet; }
    void setVerbose(bool verbose) noexcept { m_verbose = verbose; }
    // --json: each target's outcome as a JSON object on standard output.
    void setJson(bool json) noexcept { m_json = json; }
    // --no-progress: no progress line even on a terminal.
    void setProgressShown(bool shown) noexcept { m_progress.setEnabled(shown && m_console.errorIsTerminal); }

    void showMessage(ChangeRunMessage::Kind kind, const Failure& reason) override;
    Answer confirmTargets(PathArrayView targets, const std::string& countCaption) override;
    void beginPhase(Phase phase, int total) override;
    void setProgressValue(int value) override;
    void endPhase() override;
    // A terminal has no input to freeze: the question is the one place it is read.
    void freezeInput(bool) override {}
    void setPointer(Pointer pointer) override;
    void targetAlreadyAsAsked(const std::string& path) override;
    void targetChanged(const std::string& path, bool changed, const Failure& failure) override;
    void keptFileLeft(const std::string& keptAt, const Failure& reason) override;

    // The targets whose change wrote something, and those already as asked.
    std::size_t writtenCount() const noexcept { return m_changed - m_alreadyAsAsked; }
    std::size_t alreadyAsAskedCount() const noexcept { return m_alreadyAsAsked; }
    // Why the change of each target that failed failed, in the order of the list.
    const std::vector<Failure>& failures() const noexcept { return m_failures; }

protected:
    const CliCommands::Console& console() const noexcept { return m_console; }

private:

    // Where the run is, so that a failure's headline can say what failed.
    enum class Stage { Preparing, Copying, Changing, Cancelled };

    CliCommands::Console m_console;
    bool m_assumeYes;
    bool m_copyMode = false;
    Stage m_stage = Stage::Preparing;
    bool m_quiet = false;
    bool m_verbose = false;
    bool m_json = false;
    bool m_lastWasAsAsked = false;
    CliProgressLine m_progress;
    bool m_progressVisible = false;
    std::size_t m_changed = 0;
    std::size_t m_alreadyAsAsked = 0;
    std::vector<Failure> m_failures;
};

} // namespace nerika::cli
