#include "cli/CliUndo.h"

#include <cerrno>
#include <system_error>
#include <exception>
#include <string_view>
#include <utility>
#include <ostream>
#include <vector>

#include "change_run/ChangeJournal.h"
#include "change_run/JournalUndo.h"
#include "cli/CliOptions.h"
#include "cli/CliTexts.h"
#include "cli/ErrorMessage.h"
#include "platform/JsonText.h"
#include "cli/TerminalText.h"
#include "platform/FileSystemError.h"

namespace nerika::cli {

namespace {

std::string reasonOf(const std::exception& error)
{
    if (const auto* fileSystemError = dynamic_cast<const FileSystemError*>(&error))
        return fileSystemError->operation() + ": " + fileSystemError->reason();
    return error.what();
}

using Verdict = JournalUndo::Verdict;

} // namespace

CliUndo::CliUndo(CliCommands::Console console)
    : m_console(console)
    , m_progress(console.err, console.errorIsTerminal)
{
}

int CliUndo::run(const std::string& journalPath)
{
    const bool terminal = m_console.errorIsTerminal;
    ChangeJournal::Contents contents;
    try {
        contents = ChangeJournal::read(journalPath);
    } catch (const std::exception& error) {
        m_console.err << runTexts().journalUnreadable << '\n'
                      << TerminalText::shown(journalPath, terminal) << ": " << TerminalText::shown(reasonOf(error), terminal)
                      << '\n';
        m_console.err.flush();
        return ExitFailure;
    }
    // Newest first; the report keeps that order.
    const JournalUndo undo(std::move(contents.entries));
    const std::size_t count = undo.size();
    // The line is drawn by this thread alone.
    m_progress.begin(runTexts().undoingPhase, count);
    const std::vector<JournalUndo::Outcome> outcomes = undo.restore([&](std::size_t sofar) { m_progress.update(sofar); });
    m_progress.end();

    std::size_t restored = 0;
    std::size_t alreadyBack = 0;
    std::size_t refused = 0;
    // The lines that cannot be followed, named first.
    for (const ChangeJournal::Refusal& line : contents.refused) {
        refused += line.cutOff ? 0 : 1;
        m_console.err << TerminalText::shown(journalPath, terminal) << ": " << runTexts().lineRefused << ' ' << line.line << ": ";
        if (!line.path.empty())
            m_console.err << TerminalText::shown(line.path, terminal) << ": ";
        m_console.err << TerminalText::shown(line.reason, terminal) << '\n';
    }
    const auto result = [&](const std::string& path, const char* kind, const std::string& reason) {
        if (!m_json)
            return;
        std::string line = "{\"type\": \"result\", \"path\": " + JsonText::quoted(path) + ", \"outcome\": \"" + kind + "\"";
        if (!reason.empty())
            line += ", \"reason\": " + JsonText::quoted(reason);
        m_console.out << line << "}\n";
    };
    for (std::size_t k = 0; k < count; ++k) {
        const ChangeJournal::Entry& entry = undo.entry(k);
        const JournalUndo::Outcome& outcome = outcomes[k];
        switch (outcome.failed ? Verdict::ChangedSince : outcome.verdict) {
        case Verdict::AsBefore:
            result(entry.path, "already_back", {});
            break;
        case Verdict::AsTheRunLeftIt:
            result(entry.path, "restored", {});
            break;
        case Verdict::ChangedSince:
        case Verdict::Replaced:
            result(entry.path, "not_restored",
                   outcome.failed ? outcome.reason
                                  : outcome.verdict == Verdict::Replaced ? runTexts().replacedSince : runTexts().changedSince);
            break;
        }
        if (outcome.failed) {
            ++refused;
            m_console.err << TerminalText::shown(entry.path, terminal) << ": " << runTexts().cannotRestore << ": "
                          << TerminalText::shown(outcome.reason, terminal) << '\n';
            continue;
        }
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
    m_console.err.flush();
    if (m_json)
        m_console.out << "{\"type\": \"summary\", \"restored\": " << restored << ", \"already_back\": " << alreadyBack
                      << ", \"not_restored\": " << refused << "}\n";
    else if (!m_quiet || refused != 0)
        m_console.out << runTexts().restoredCount << restored << '\n'
                      << runTexts().alreadyBackCount << alreadyBack << '\n'
                      << runTexts().notRestoredCount << refused << '\n';
    errno = 0;
    m_console.out.flush();
    if (!m_console.out) {
        const int error = errno;
        writeErrorMessage(m_console.err, runTexts().outputFailed,
                          {"standard output", "cannot write",
                           error != 0 ? std::system_category().message(error) : std::string(runTexts().writeError)},
                          terminal);
        return ExitFailure;
    }
    return refused == 0 ? ExitSuccess : ExitFailure;
}

} // namespace nerika::cli
