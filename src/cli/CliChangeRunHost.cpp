#include "cli/CliChangeRunHost.h"

#include <istream>
#include <ostream>
#include <utility>

#include "cli/CliTexts.h"
#include "cli/ErrorMessage.h"
#include "cli/TerminalText.h"
#include "platform/Interruption.h"

#ifndef _WIN32
#include <cerrno>

#include <poll.h>
#include <unistd.h>
#endif


namespace nerika::cli {

namespace {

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
    const int wake = Interruption::wakeDescriptor();
    if (wake < 0)
        return true;
    for (;;) {
        if (Interruption::signal() != 0)
            return false;
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0 && errno != EINTR)
            return true;
        if (Interruption::signal() != 0)
            return false;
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
{
}

void CliChangeRunHost::showMessage(ChangeRunMessage::Kind kind, const FailureReason& reason)
{
    const CliTexts& text = runTexts();
    if (kind == ChangeRunMessage::Kind::NoTarget) {
        m_console.out << text.message(kind) << '\n';
        m_console.out.flush();
        return;
    }
    if (kind == ChangeRunMessage::Kind::Cancelled)
        m_stage = Stage::Cancelled;
    // A failure's headline names what failed: the change's own text is for
    // the change itself.
    const char* headline = text.message(kind);
    if (kind == ChangeRunMessage::Kind::Failure) {
        switch (m_stage) {
        case Stage::Preparing:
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
    m_console.out.flush();
    std::ostream& out = m_console.err;
    // Standard error writes at once what it is given: the list goes in
    // pieces of many lines, not two writes a target.
    std::string lines;
    for (const std::string_view path : targets) {
        lines += TerminalText::shown(path, m_console.errorIsTerminal);
        lines += '\n';
        if (lines.size() >= 64 * 1024) {
            out << lines;
            lines.clear();
        }
    }
    out << lines;
    const CliTexts& text = runTexts();
    out << text.targetCount << targets.size() << '\n' << text.confirmWarning << '\n';
    out.flush();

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
    return std::getline(m_console.in, answer) && isYes(answer) ? Answer::Ok : Answer::Cancel;
}

void CliChangeRunHost::setProgressVisible(bool visible)
{
    // Shown before the confirmation, the bar counts the copy.
    if (visible && m_stage == Stage::Preparing)
        m_stage = Stage::Copying;
    // The last line says how far the run got (all of it, unless it failed on the way).
    if (m_progressVisible && !visible && m_console.errorIsTerminal) {
        drawProgress(m_changed + m_failures.size());
        m_console.err << '\n' << std::flush;
    }
    m_progressVisible = visible;
}

void CliChangeRunHost::setProgressMaximum(int maximum)
{
    m_progressMaximum = maximum;
}

void CliChangeRunHost::setProgressValue(int value)
{
    if (!m_progressVisible || !m_console.errorIsTerminal)
        return;
    // About a hundred steps, whatever the number of files.
    const int step = m_progressMaximum / 100 + 1;
    if (value % step == 0) {
        drawProgress(static_cast<std::size_t>(value));
        m_console.err.flush();
    }
}

void CliChangeRunHost::drawProgress(std::size_t done)
{
    m_console.err << '\r' << runTexts().changingPhase << "… " << done << " / " << m_progressMaximum;
}

void CliChangeRunHost::setPointer(Pointer)
{
}

void CliChangeRunHost::targetAlreadyAsAsked(const std::string&)
{
    ++m_alreadyAsAsked;
}

void CliChangeRunHost::targetChanged(const std::string& path, bool changed, const FailureReason& failure)
{
    if (changed) {
        ++m_changed;
        return;
    }
    FailureReason reason = failure;
    if (reason.path.empty())
        reason.path = path;
    if (reason.systemError.empty())
        reason.systemError = runTexts().unknownError;
    m_failures.push_back(std::move(reason));
}

void CliChangeRunHost::keptFileLeft(const std::string&, const FailureReason& reason)
{
    m_console.out.flush();
    m_console.err << TerminalText::shown(reason.text(), m_console.errorIsTerminal) << '\n';
    m_console.err.flush();
}

} // namespace nerika::cli
