#include "cli/CliChangeRunHost.h"

#include <istream>
#include <ostream>
#include <utility>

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

constexpr const char* Warning = "*要確認：リストのファイルすべてが変更対象です！";
constexpr const char* NoTerminal =
    "標準入力が端末ではないため確認できません。何も変更しませんでした。確認せずに変更するには --yes を付けてください。";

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
    if (kind == ChangeRunMessage::Kind::NoTarget) {
        m_console.out << ChangeRunMessage::text(kind) << '\n';
        m_console.out.flush();
        return;
    }
    m_console.out.flush();
    writeErrorMessage(m_console.err, ChangeRunMessage::text(kind), reason, m_console.errorIsTerminal);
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
    out << "ファイル数：" << targets.size() << '\n' << Warning << '\n';
    out.flush();

    if (m_assumeYes)
        return Answer::Ok;
    if (!m_console.inputIsTerminal) {
        m_console.err << NoTerminal << '\n';
        return Answer::Cancel;
    }
    m_console.err << "変更しますか？ [y/N]: " << std::flush;
    if (!answerOrInterruption())
        return Answer::Cancel;
    std::string answer;
    return std::getline(m_console.in, answer) && isYes(answer) ? Answer::Ok : Answer::Cancel;
}

void CliChangeRunHost::setProgressVisible(bool visible)
{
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
    m_console.err << "\r変更中… " << done << " / " << m_progressMaximum;
}

void CliChangeRunHost::setPointer(Pointer)
{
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
        reason.systemError = "unknown error";
    m_failures.push_back(std::move(reason));
}

void CliChangeRunHost::keptFileLeft(const std::string&, const FailureReason& reason)
{
    m_console.out.flush();
    m_console.err << TerminalText::shown(reason.text(), m_console.errorIsTerminal) << '\n';
    m_console.err.flush();
}

} // namespace nerika::cli
