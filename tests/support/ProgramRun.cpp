/*
 * Starts a program with its standard streams on pipes or on a pseudo terminal, feeds it the input,
 * and collects its output until it ends or its time is up. The parent keeps its own ends of the
 * streams, and a descriptor of -1 means closed throughout. A pipe run is over when both output
 * streams have ended. A terminal run is over when the output pipe has ended and the child has
 * exited, since the parent's own hold on the terminal keeps that from ending.
 */
#include "support/ProgramRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ReachableProgram.h"

namespace nerika::test {

namespace {

// Setting -1 makes a repeated call harmless and tells the polling loop to leave the stream out.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Goes on after a partial write or an interrupting signal; any other failure ends it without a
// report.
void writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

ScopedLocale::ScopedLocale(const char* locale)
{
    // The text is copied because setenv() may invalidate what getenv() returned. m_hadOne keeps a
    // variable that was set but empty apart from one that was not set.
    if (const char* before = std::getenv("LC_ALL")) {
        m_hadOne = true;
        m_before = before;
    }
    ::setenv("LC_ALL", locale, 1);
}

ScopedLocale::~ScopedLocale()
{
    if (m_hadOne)
        ::setenv("LC_ALL", m_before.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

CliResult runProgram(const std::string& program, const std::vector<std::string>& arguments, CliInput inputKind,
                     const std::string& input)
{
    int outPipe[2];
    int errPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    int master = -1;
    int slave = -1;
    std::string slaveName;
    if (::pipe(outPipe) != 0)
        throw std::runtime_error("pipe");
    if (inputKind == CliInput::Pipe) {
        if (::pipe(errPipe) != 0 || ::pipe(inPipe) != 0)
            throw std::runtime_error("pipe");
    } else {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            throw std::runtime_error("no pseudo terminal");
        slaveName = ::ptsname(master);
        // Held open here too, so that the terminal stays up until the program has ended.
        slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0)
            throw std::runtime_error("no pseudo terminal");
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }

    // The pointers in argv point into these strings, so argvStore must not change once they are
    // taken.
    std::vector<std::string> argvStore{reachableProgram(program)};
    argvStore.insert(argvStore.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvStore)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork");
    if (child == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        if (inputKind == CliInput::Pipe) {
            ::dup2(inPipe[0], STDIN_FILENO);
            ::dup2(errPipe[1], STDERR_FILENO);
        } else {
            ::setsid();
            // Opened after setsid() and without O_NOCTTY, it becomes the controlling terminal of
            // the child's new session.
            const int terminal = ::open(slaveName.c_str(), O_RDWR);
            if (terminal < 0)
                ::_exit(126);
            ::dup2(terminal, STDIN_FILENO);
            ::dup2(terminal, STDERR_FILENO);
            // The child then keeps no write end of the output pipe past the closing loop below, so
            // the parent sees that pipe end early.
            if (inputKind == CliInput::TerminalOnly)
                ::dup2(terminal, STDOUT_FILENO);
        }
        // Drops the inherited pipe ends: a child still holding the write end of its own input
        // would never see that input end.
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    // While the parent held a write end itself, reading would never reach the end of the stream.
    closeFd(outPipe[1]);
    int errRead = -1;
    if (inputKind == CliInput::Pipe) {
        closeFd(errPipe[1]);
        closeFd(inPipe[0]);
        writeAll(inPipe[1], input);
        closeFd(inPipe[1]);
        errRead = errPipe[0];
    } else {
        // Typed ahead: the terminal keeps it until the program reads.
        writeAll(master, input);
        errRead = master;
    }

    CliResult result;
    int outRead = outPipe[0];
    int status = 0;
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Returns true when bytes came. End of file and real errors close the descriptor; an
    // interruption or an empty non-blocking terminal leaves it open for another try.
    const auto readSome = [](int& fd, std::string& into) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            into.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            closeFd(fd);
        return n > 0;
    };
    while (true) {
        pollfd fds[2];
        nfds_t count = 0;
        if (outRead >= 0)
            fds[count++] = {outRead, POLLIN, 0};
        if (errRead >= 0)
            fds[count++] = {errRead, POLLIN, 0};
        if (count == 0 && inputKind == CliInput::Pipe)
            break;
        // WNOHANG only asks: the loop must go on emptying the terminal while the child runs.
        if (inputKind != CliInput::Pipe && outRead < 0 && !exited && ::waitpid(child, &status, WNOHANG) == child)
            exited = true;
        if (exited) {
            // Whatever the terminal still holds, then done.
            while (errRead >= 0 && readSome(errRead, result.err)) {
            }
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            break;
        }
        // The 100 ms limit brings the loop back to the exit and deadline checks even when nothing
        // is written.
        if (::poll(fds, count, 100) <= 0)
            continue;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == outRead)
                readSome(outRead, result.out);
            else
                readSome(errRead, result.err);
        }
    }
    closeFd(outRead);
    closeFd(errRead);
    closeFd(slave);
    // Not yet collected: a pipe run, or a child just killed.
    if (!exited) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A death by signal follows the shell's convention: SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// "a\n\nb\n" gives "a", "" and "b": empty lines stay, the final line end adds none, and an empty
// text gives no lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace nerika::test
