/*
 * Puts the files recorded in a change journal back as they were and reports what became of each,
 * or lists the runs that are kept. Undoing the newest run and undoing a named journal share one
 * path: the journal is read, JournalUndo restores its entries while the progress line runs, and
 * then the refused lines, the entries and the totals are reported. Problems go to the console's
 * error stream; results and totals go to its output stream, as JSON Lines or plain text. The exit
 * status is a success only if nothing was refused and the output could be written.
 */
#include "cli/CliUndo.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <system_error>
#include <exception>
#include <string_view>
#include <utility>
#include <ostream>
#include <vector>

#include "change_run/ChangeJournal.h"
#include "change_run/JournalUndo.h"
#include "change_run/RunJournals.h"
#include "cli/CliOptions.h"
#include "cli/CliTexts.h"
#include "cli/ErrorMessage.h"
#include "platform/JsonText.h"
#include "platform/TerminalText.h"
#include "platform/Failure.h"

namespace nerika::cli {

namespace {

using Verdict = JournalUndo::Verdict;

} // namespace

// The progress line is drawn on the error stream and told whether that is a terminal, so standard
// output holds nothing but results even while a run is being undone.
CliUndo::CliUndo(CliCommands::Console console)
    : m_console(console)
    , m_progress(console.err, console.errorIsTerminal)
{
}

// Having no run to undo counts as a failure here, because the request could not be carried out,
// whereas list() treats an empty store as a success.
int CliUndo::runLast()
{
    const RunJournals journals;
    const std::optional<RunJournals::Run> last = journals.newestNotUndone();
    if (!last) {
        m_console.err << runTexts().noRunToUndo << '\n';
        m_console.err.flush();
        return ExitFailure;
    }
    // The exit code alone cannot tell a journal that could not be read from one that was read but
    // had files refused, since both give ExitFailure. This flag tells them apart.
    bool read = false;
    const int exitCode = run(last->path, &read);
    // The run is marked once its journal was read, even if some files could not be put back. With
    // 10 entries and 2 refused, the run still counts as undone although the command returns
    // ExitFailure. An unreadable journal leaves the run unmarked, so it can be tried again.
    if (read) {
        try {
            journals.markUndone(*last);
        } catch (const Failure& error) {
            // By now the files have already been put back and reported, and that stands. Only the
            // mark is missing, so the failure replaces the exit code of the undo itself.
            m_console.err << TerminalText::shown(failureText(error), m_console.errorIsTerminal) << '\n';
            m_console.err.flush();
            return ExitFailure;
        }
    }
    return exitCode;
}

// Writes one line a run: start time, change, number of files and folder, with two spaces between
// the columns, plus a note at the end for a run already undone.
int CliUndo::list()
{
    const std::vector<RunJournals::Run> runs = RunJournals().list();
    if (runs.empty()) {
        m_console.err << runTexts().noRunsKept << '\n';
        m_console.err.flush();
        return ExitSuccess;
    }
    const bool terminal = m_console.outputIsTerminal;
    for (const RunJournals::Run& kept : runs) {
        // The question mark stays when the time cannot be converted, so the line keeps its first
        // column. The format needs 19 characters and a terminating NUL for a four-digit year, well
        // within 32.
        char when[32] = "?";
        std::tm local{};
#ifdef _WIN32
        // The Windows function takes its arguments in the opposite order to localtime_r and
        // returns 0 on success, where localtime_r returns a null pointer on failure.
        const bool known = ::localtime_s(&local, &kept.started) == 0;
#else
        const bool known = ::localtime_r(&kept.started, &local) != nullptr;
#endif
        if (known)
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        // The change is written much as the options would give it: set "RH", clear "A" and keep
        // false become "+RH -A --no-keep", while clear "A" alone becomes "-A".
        std::string change;
        if (!kept.set.empty())
            change += "+" + kept.set;
        // Appended piece by piece: GCC 12 at -O3 warns of an overlap in the
        // copy of a temporary string joined in one expression.
        if (!kept.clear.empty()) {
            // The blank goes in only when something stands before it, so a run without set
            // attributes does not begin with a space.
            if (!change.empty())
                change += ' ';
            change += '-';
            change += kept.clear;
        }
        // A false keep means the run also cleared the attributes that it was not told to set,
        // which the set and clear letters alone would not show.
        if (!kept.keep) {
            if (!change.empty())
                change += ' ';
            change += runTexts().runNoKeep;
        }
        // The folder is passed through TerminalText with the state of standard output, not of
        // standard error, because this line goes to standard output.
        m_console.out << when << "  " << change << "  " << fill(runTexts().runFiles, {std::to_string(kept.files)}) << "  "
                      << TerminalText::shown(kept.start, terminal);
        if (kept.undone)
            m_console.out << "  " << runTexts().runUndone;
        m_console.out << '\n';
    }
    // Flushing first pushes buffered text out, so that a write error shows in the stream's state
    // before the next line turns that state into the exit code.
    m_console.out.flush();
    return m_console.out ? ExitSuccess : ExitFailure;
}

int CliUndo::run(const std::string& journalPath)
{
    // Null because this caller has no use for knowing whether the journal was read; the exit code
    // is enough.
    return run(journalPath, nullptr);
}

// Sets *journalRead to true once the journal has been read and otherwise leaves it untouched, so
// the caller must start it at false. The pointer may be null. The restoring is finished before the
// first result is printed, so trouble with the output cannot stop it halfway.
int CliUndo::run(const std::string& journalPath, bool* journalRead)
{
    const bool terminal = m_console.errorIsTerminal;
    ChangeJournal::Contents contents;
    // Reading is complete before the first file is touched. An error here ends the run with
    // nothing changed, and the message can say so.
    try {
        contents = ChangeJournal::read(journalPath);
    } catch (const std::exception& error) {
        m_console.err << runTexts().journalUnreadable << '\n'
                      << TerminalText::shown(journalPath, terminal) << ": " << TerminalText::shown(failureTextAfterPath(Failure::of(error)), terminal)
                      << '\n';
        m_console.err.flush();
        return ExitFailure;
    }
    if (journalRead)
        *journalRead = true;
    // Newest first; the report keeps that order.
    const JournalUndo undo(std::move(contents.entries));
    // The count is taken from undo because the entries were moved into it; contents.entries must
    // not be relied on from here on, while contents.refused is still intact.
    const std::size_t count = undo.size();
    // The line is drawn by this thread alone.
    m_progress.begin(runTexts().undoingPhase, count);
    // The outcomes are in the order of undo's entries, so outcomes[k] belongs to undo.entry(k) in
    // the loop below.
    const std::vector<JournalUndo::Outcome> outcomes = undo.restore([&](std::size_t sofar) { m_progress.update(sofar); });
    // The progress line shares the error stream with the messages that follow, so it has to be
    // ended before the first of them is written.
    m_progress.end();

    std::size_t restored = 0;
    std::size_t alreadyBack = 0;
    // Counts journal lines that were not followed as well as files that were not put back, so the
    // total can exceed the number of entries.
    std::size_t refused = 0;
    // The lines that cannot be followed, named first.
    for (const ChangeJournal::Refusal& line : contents.refused) {
        // A last line that was cut off is named but not counted: the run ended while writing it,
        // before its file was changed, so there is nothing to put back. A journal with that as its
        // sole oddity still ends in ExitSuccess.
        refused += line.cutOff ? 0 : 1;
        m_console.err << TerminalText::shown(journalPath, terminal) << ": " << runTexts().lineRefused << ' ' << line.line << ": ";
        // A line that yielded no path is identified by its line number alone.
        if (!line.path.empty())
            m_console.err << TerminalText::shown(line.path, terminal) << ": ";
        // The Failure is built just to get the reason worded in the run's language; it has no path
        // and no operation because the journal's name and line are already printed.
        m_console.err << TerminalText::shown(failureReason(Failure({}, Failure::Operation::None, line.reason, line.detail)),
                                             terminal)
                      << '\n';
    }
    // Does nothing unless JSON is asked for, so the loop can call it for each entry. The path and
    // reason are quoted by JsonText, but kind is inserted as it stands and must be a plain word. A
    // restored file gives {"type": "result", "path": "/a/b.txt", "outcome": "restored"}.
    const auto result = [&](const std::string& path, const char* kind, const std::string& reason) {
        if (!m_json)
            return;
        std::string line = "{\"type\": \"result\", \"path\": " + JsonText::quoted(path) + ", \"outcome\": \"" + kind + "\"";
        // The reason key is left out when there is none, rather than written as an empty string.
        if (!reason.empty())
            line += ", \"reason\": " + JsonText::quoted(reason);
        m_console.out << line << "}\n";
    };
    for (std::size_t k = 0; k < count; ++k) {
        const ChangeJournal::Entry& entry = undo.entry(k);
        const JournalUndo::Outcome& outcome = outcomes[k];
        // This first switch writes the JSON result. A failed entry is treated as ChangedSince
        // whatever its verdict, so an entry with the verdict AsTheRunLeftIt whose restoring failed
        // is reported as "not_restored" and not as "restored".
        switch (outcome.failed ? Verdict::ChangedSince : outcome.verdict) {
        case Verdict::AsBefore:
            result(entry.path, "already_back", {});
            break;
        case Verdict::AsTheRunLeftIt:
            result(entry.path, "restored", {});
            break;
        case Verdict::ChangedSince:
        case Verdict::Replaced:
            // The failure is looked at first, because the verdict says nothing about why restoring
            // went wrong; the two fixed texts apply when the file was left alone on purpose.
            result(entry.path, "not_restored",
                   outcome.failed ? failureTextAfterPath(outcome.reason)
                                  : outcome.verdict == Verdict::Replaced ? runTexts().replacedSince : runTexts().changedSince);
            break;
        }
        // Failed entries are counted and named here, and the continue keeps them out of the second
        // switch, which would count them again by their verdict.
        if (outcome.failed) {
            ++refused;
            m_console.err << TerminalText::shown(entry.path, terminal) << ": " << runTexts().cannotRestore << ": "
                          << TerminalText::shown(failureTextAfterPath(outcome.reason), terminal)
                          << '\n';
            continue;
        }
        // This second switch does the counting and names refused files on the error stream, with
        // or without JSON. Each entry raises exactly one of the three counters.
        switch (outcome.verdict) {
        case Verdict::AsBefore:
            ++alreadyBack;
            break;
        case Verdict::AsTheRunLeftIt:
            ++restored;
            break;
        case Verdict::ChangedSince:
            ++refused;
            m_console.err << TerminalText::shown(entry.path, terminal) << ": " << runTexts().changedSince << '\n';
            break;
        case Verdict::Replaced:
            ++refused;
            m_console.err << TerminalText::shown(entry.path, terminal) << ": " << runTexts().replacedSince << '\n';
            break;
        }
    }
    // The error stream is flushed before the totals are written, so on a shared terminal the
    // refusals come out above them.
    m_console.err.flush();
    // The JSON summary is written even when quiet is set, so a reader can rely on a last line of
    // that type. The plain totals are dropped under quiet if nothing was refused: 5 restored and 0
    // refused print nothing, 5 restored and 1 refused print all three counts.
    if (m_json)
        m_console.out << "{\"type\": \"summary\", \"restored\": " << restored << ", \"already_back\": " << alreadyBack
                      << ", \"not_restored\": " << refused << "}\n";
    else if (!m_quiet || refused != 0)
        m_console.out << runTexts().restoredCount << restored << '\n'
                      << runTexts().alreadyBackCount << alreadyBack << '\n'
                      << runTexts().notRestoredCount << refused << '\n';
    // Cleared so that a value left over from earlier work is not taken for the cause of a failed
    // flush.
    errno = 0;
    m_console.out.flush();
    // The stream keeps its error state, so this also catches a write that failed earlier, in the
    // loop. The flush then does nothing and errno stays 0, which is why a general "write error"
    // text stands ready for that case.
    if (!m_console.out) {
        // Saved at once, since building and writing the message may itself change errno.
        const int error = errno;
        writeErrorMessage(m_console.err, runTexts().outputFailed,
                          Failure(runTexts().standardOutput, Failure::Operation::Write, Failure::Reason::Described,
                                  error != 0 ? std::system_category().message(error)
                                             : std::string(runTexts().writeError),
                                  error),
                          terminal);
        // Lost output is a failure even if each file was put back, because whoever reads the
        // output did not get the full report.
        return ExitFailure;
    }
    // Files that were already as before do not count against the run, so undoing the same journal
    // a second time succeeds as long as nothing is refused.
    return refused == 0 ? ExitSuccess : ExitFailure;
}

} // namespace nerika::cli
