/*
 * Runs outside programs for the tests and makes the system accounts they need. runCommand finds
 * the program with findProgram, forks, then moves input and output through two pipes in one poll
 * loop until the output ends, and only then collects the exit status. ensureSystemAccount runs
 * useradd through it while holding a file lock, so that processes taking the same lock do not add
 * accounts at once.
 */
#include "Command.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nerika::test {

std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Added at the end, so a program found through PATH itself wins.
    path += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + name;
        struct stat st;
        // Folders pass the X_OK test too, hence the check for a regular file.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input)
{
    CommandResult result;
    const std::string program = findProgram(argv.at(0));
    if (program.empty()) {
        result.output = argv[0] + ": not installed";
        return result;
    }
    int in[2];
    int out[2];
    // The close-on-exec flag keeps the child from holding the write end of its own input, which
    // would keep it from ever seeing the end. The copies made by dup2 do not carry the flag and
    // stay open.
    if (::pipe2(in, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return result;
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args[0] = const_cast<char*>(program.c_str());
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return result;
    }
    // Feed the input and read the output together, so that neither pipe fills.
    std::size_t fed = 0;
    // Closing the write end at once gives the child an immediate end of input. From here on -1
    // means closed.
    if (input.empty()) {
        ::close(in[1]);
        in[1] = -1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        const int n = ::poll(fds, in[1] >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (in[1] >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = ::write(in[1], input.data() + fed, input.size() - fed);
            if (w > 0)
                fed += static_cast<std::size_t>(w);
            // A program may exit without reading its input. With SIGPIPE ignored the write then
            // fails, the rest of the input is dropped, and reading the output goes on.
            if (w < 0 || fed == input.size()) {
                ::close(in[1]);
                in[1] = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t r = ::read(out[0], buffer, sizeof buffer);
            if (r <= 0)
                break;
            result.output.append(buffer, static_cast<std::size_t>(r));
        }
    }
    if (in[1] >= 0)
        ::close(in[1]);
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An execv that failed shows as 127, an end by a signal as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ensureSystemAccount(const std::string& name)
{
    const int lock = ::open(AccountLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lock < 0)
        return std::string("cannot open ") + AccountLockFile + ": " + std::strerror(errno);
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string reason;
    if (!::getpwnam(name.c_str())) {
        const CommandResult added
            = runCommand({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name});
        // The account itself is looked up again instead of going by the exit status, which only
        // goes into the message.
        if (!::getpwnam(name.c_str()))
            reason = "useradd " + name + " (" + std::to_string(added.exitCode) + "): " + added.output;
    }
    ::close(lock);
    return reason;
}

} // namespace nerika::test
