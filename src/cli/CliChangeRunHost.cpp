/*
 * Answers the callbacks of a change run with text on the console and keeps the outcomes for a
 * summary. m_stage follows the run from confirmation, copying and cancelling, and showMessage()
 * picks a failure's headline by it. Text and progress share the terminal, so the progress line is
 * ended before messages, the target list and verbose lines are written. For a target that needs no
 * change, targetAlreadyAsAsked() has to come just before its targetChanged(), because a flag links
 * the two.
 */
#include "cli/CliChangeRunHost.h"

#include <istream>
#include <ostream>
#include <utility>

#include "cli/CliTexts.h"
#include "cli/ErrorMessage.h"
#include "platform/JsonText.h"
#include "platform/TerminalText.h"
#include "platform/Interruption.h"

#ifndef _WIN32
#include <cerrno>

#include <poll.h>
#include <unistd.h>
#endif


namespace nerika::cli {

namespace {

// Blanks around the answer and a carriage return at its end are ignored, so " yes " counts.
// Anything outside the five spellings, including "yEs" or an empty line, is a no.
bool isYes(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos)
        return false;
    const std::string answer = line.substr(first, last - first + 1);
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

// Waits until the terminal has an answer (true) or a signal asks the program
// to stop (false).
bool answerOrInterruption()
{
#ifndef _WIN32
    // A negative descriptor leaves nothing to wait on besides the input, so the caller goes
    // straight to reading.
    const int wake = Interruption::wakeDescriptor();
    if (wake < 0)
        return true;
    for (;;) {
        if (Interruption::signal() != 0)
            return false;
        // Polling both descriptors without a time limit lets a signal end the wait, which a
        // blocking read of the answer might not notice.
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(waits, 2, -1);
        // EINTR falls through to the signal test and then polls again; another error leaves the
        // waiting to the read itself.
        if (ready < 0 && errno != EINTR)
            return true;
        if (Interruption::signal() != 0)
            return false;
        // A hang-up counts as well as input: getline() then meets the end of the input and
        // confirmTargets() returns Cancel.
        if (ready > 0 && waits[0].revents != 0)
            return true;
    }
#else
    return Interruption::signal() == 0;
#endif
}

} // namespace

CliChangeRunHost::CliChangeRunHost(CliCommands::Console console, bool assumeYes)
    : m_console(console)
    , m_assumeYes(assumeYes)
    , m_progress(console.err, console.errorIsTerminal)
{
}

void CliChangeRunHost::showMessage(ChangeRunMessage::Kind kind, const Failure& reason)
{
    const CliTexts& text = runTexts();
    m_progress.end();
    // Nothing to change is a normal end: it goes to standard output without a reason, or is left
    // out when quiet.
    if (kind == ChangeRunMessage::Kind::NoTarget) {
        if (!m_quiet)
            m_console.out << text.message(kind) << '\n';
        m_console.out.flush();
        return;
    }
    // Remembered so that a failure reported after this is headed as a copy that could not be
    // removed.
    if (kind == ChangeRunMessage::Kind::Cancelled)
        m_stage = Stage::Cancelled;
    // A failure's headline names what failed: the change's own text is for
    // the change itself.
    const char* headline = text.message(kind);
    if (kind == ChangeRunMessage::Kind::Failure) {
        switch (m_stage) {
        case Stage::Preparing:
            // Before the confirmation, a failure in copy mode concerns the destination; otherwise
            // the headline of the message kind stays.
            if (m_copyMode)
                headline = text.destinationRefused;
            break;
        case Stage::Copying:
            headline = text.copyFailed;
            break;
        case Stage::Cancelled:
            headline = text.copyNotRemoved;
            break;
        case Stage::Changing:
            break;
        }
    }
    m_console.out.flush();
    writeErrorMessage(m_console.err, headline, reason, m_console.errorIsTerminal);
}

ChangeRunHost::Answer CliChangeRunHost::confirmTargets(PathArrayView targets, const std::string&)
{
    m_progress.end();
    m_console.out.flush();
    std::ostream& out = m_console.err;
    const CliTexts& text = runTexts();
    // Quiet, a list that nobody is asked about is not shown.
    const bool listed = !m_quiet || (!m_assumeYes && m_console.inputIsTerminal);
    // Standard error writes at once what it is given: the list goes in
    // pieces of many lines, not two writes a target.
    std::string lines;
    for (const std::string_view path : targets) {
        if (!listed)
            break;
        lines += TerminalText::shown(path, m_console.errorIsTerminal);
        lines += '\n';
        // Pieces of about 64 KiB also keep a very long list from being held in memory as one text.
        if (lines.size() >= 64 * 1024) {
            out << lines;
            lines.clear();
        }
    }
    out << lines;
    if (listed)
        out << text.targetCount << targets.size() << '\n' << text.confirmWarning << '\n';
    out.flush();

    // Set before the answer is known, so a failure from here on keeps the general headline until a
    // copy begins or the run is cancelled.
    m_stage = Stage::Changing;
    if (m_assumeYes)
        return Answer::Ok;
    if (!m_console.inputIsTerminal) {
        m_console.err << text.noTerminal << '\n';
        return Answer::Cancel;
    }
    m_console.err << text.confirmQuestion << std::flush;
    if (!answerOrInterruption())
        return Answer::Cancel;
    std::string answer;
    // The end of the input, a read error and an unclear answer all cancel; only a clear yes lets
    // the run go on.
    return std::getline(m_console.in, answer) && isYes(answer) ? Answer::Ok : Answer::Cancel;
}

void CliChangeRunHost::beginPhase(Phase phase, int total)
{
    const CliTexts& text = runTexts();
    const char* line = text.changingPhase;
    switch (phase) {
    case Phase::Copy:
        // A failure from here on is the copy's.
        m_stage = Stage::Copying;
        line = text.copyingPhase;
        break;
    case Phase::Change:
        line = text.changingPhase;
        break;
    case Phase::RemoveCopy:
    case Phase::RemoveReplaced:
        line = text.removingPhase;
        break;
    case Phase::PutBackReplaced:
        line = text.puttingBackPhase;
        break;
    }
    // A negative total would wrap to a huge std::size_t, so it becomes 0.
    m_progress.begin(line, total > 0 ? static_cast<std::size_t>(total) : 0);
    m_progressVisible = true;
}

void CliChangeRunHost::endPhase()
{
    m_progress.end();
    m_progressVisible = false;
}

void CliChangeRunHost::setProgressValue(int value)
{
    // Values that come outside a phase are ignored, as are negative ones, which would wrap in the
    // cast.
    if (m_progressVisible && value >= 0)
        m_progress.update(static_cast<std::size_t>(value));
}

void CliChangeRunHost::setPointer(Pointer pointer)
{
    // The hourglass first stands for the collection of the targets.
    if (pointer == Pointer::Hourglass && m_stage == Stage::Preparing)
        m_progress.begin(runTexts().collectingPhase, 0);
    else if (pointer == Pointer::Arrow && !m_progressVisible)
        m_progress.end();
}

void CliChangeRunHost::targetAlreadyAsAsked(const std::string&)
{
    // The target is counted again in m_changed by targetChanged(), and writtenCount() subtracts
    // this count: 5 changed with 2 already as asked gives 3 written. That needs `changed` to be
    // true for such a target.
    ++m_alreadyAsAsked;
    m_lastWasAsAsked = true;
}

namespace {

// The failure, saying that its reason is not known when it has none.
Failure withSomeReason(const Failure& failure)
{
    if (!failure.systemError().empty())
        return failure;
    return Failure(failure.path(), failure.operation(), Failure::Reason::Described, runTexts().unknownError);
}

} // namespace

void CliChangeRunHost::targetChanged(const std::string& path, bool changed, const Failure& failure)
{
    // Read and cleared at once, even for a failed target, so that the flag cannot pass to the next
    // one.
    const bool asAsked = m_lastWasAsAsked;
    m_lastWasAsAsked = false;
    if (m_json) {
        std::string line = "{\"type\": \"result\", \"path\": " + JsonText::quoted(path) + ", \"outcome\": \"";
        // Each text brings its own closing quote, so a reason can follow as a further member.
        line += !changed ? "failed\"" : asAsked ? "already_as_asked\"" : "written\"";
        if (!changed) {
            line += ", \"reason\": " + JsonText::quoted(failureText(withSomeReason(failure)));
        }
        m_console.out << line << "}\n";
    }
    if (changed) {
        ++m_changed;
        // With JSON on, verbose lines are left out, since both go to standard output and would
        // mix.
        if (m_verbose && !m_json) {
            m_progress.end();
            m_console.out << (asAsked ? runTexts().verboseAsAsked : runTexts().verboseWritten)
                          << TerminalText::shown(path, m_console.outputIsTerminal) << '\n';
        }
        return;
    }
    Failure reason = withSomeReason(failure);
    // A path that the failure already names is kept; the target's own fills in only when there is
    // none.
    if (reason.path().empty())
        reason = reason.withPath(path);
    m_failures.push_back(std::move(reason));
}

void CliChangeRunHost::keptFileLeft(const std::string&, const Failure& reason)
{
    // Flushed first so that, on a shared terminal, this message comes after the output already
    // written.
    m_console.out.flush();
    m_console.err << TerminalText::shown(failureText(reason), m_console.errorIsTerminal) << '\n';
    m_console.err.flush();
}

} // namespace nerika::cli
