/*
 * Runs a program on a fresh pseudo terminal and records what it prints and how it ends. The parent
 * keeps the master side, while the forked child opens the slave as its standard streams and then
 * becomes the program. One loop gathers output, answers the prompt once, and watches for the
 * child's end and the deadline. The descriptors must be set up before the fork, and the pipe's
 * write end given up after it, or the loop could not see the end of the output.
 */
#include "TerminalSession.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ReachableProgram.h"

namespace nerika::test {

namespace {

// A write may take only part of the text: if 4 of 10 bytes go out, the next call starts at offset
// 4. An interrupted write is repeated, and any other failure ends the loop.
void writeAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

TerminalRun runOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& prompt, const std::function<void()>& atPrompt,
                          const std::string& answer, bool outputToPipe)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo terminal");
    const std::string slaveName = ::ptsname(master);
    // Held open here too, so that the terminal stays up until the program has ended.
    const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    int outPipe[2] = {-1, -1};
    if (slave < 0 || (outputToPipe && ::pipe(outPipe) != 0))
        throw std::runtime_error("no pseudo terminal");

    // argv points into these strings, so the list must be complete before the first pointer is
    // taken and must not change afterwards.
    std::vector<std::string> store{reachableProgram(program)};
    store.insert(store.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : store)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork");
    if (child == 0) {
        ::setsid();
        // O_NOCTTY is left out here: after setsid the child has no controlling terminal, and on
        // Linux this open makes the slave that terminal.
        const int terminal = ::open(slaveName.c_str(), O_RDWR);
        if (terminal < 0)
            ::_exit(126);
        ::dup2(terminal, STDIN_FILENO);
        ::dup2(terminal, STDERR_FILENO);
        ::dup2(outputToPipe ? outPipe[1] : terminal, STDOUT_FILENO);
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // While the parent held a write end, reading the pipe could never report its end, and outRead
    // would stay open until the deadline.
    if (outputToPipe)
        ::close(outPipe[1]);

    TerminalRun run;
    // An empty prompt would be found at position 0 of any text, so it counts as answered from the
    // start.
    bool answered = prompt.empty();
    bool exited = false;
    int status = 0;
    int outRead = outputToPipe ? outPipe[0] : -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        // The 50 ms limit lets the loop check the child and the deadline even when the program is
        // silent.
        pollfd fds[2] = {{master, POLLIN, 0}, {outRead, POLLIN, 0}};
        ::poll(fds, outRead >= 0 ? 2 : 1, 50);
        char buffer[65536];
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                run.shown.append(buffer, static_cast<std::size_t>(n));
        }
        if (outRead >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            const ssize_t n = ::read(outRead, buffer, sizeof buffer);
            if (n > 0) {
                run.out.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                ::close(outRead);
                outRead = -1;
            }
        }
        // The whole text so far is searched, so a prompt split over two reads is still found.
        if (!answered && run.shown.find(prompt) != std::string::npos) {
            answered = true;
            if (atPrompt)
                atPrompt();
            writeAll(master, answer);
        }
        if (!exited && ::waitpid(child, &status, WNOHANG) == child)
            exited = true;
        if (exited && !(fds[0].revents & POLLIN) && outRead < 0)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            if (!exited)
                ::waitpid(child, &status, 0);
            exited = true;
            break;
        }
    }
    if (outRead >= 0)
        ::close(outRead);
    ::close(slave);
    ::close(master);
    // A program ended by a signal, the deadline's SIGKILL included, has no exit status and yields
    // -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace nerika::test
