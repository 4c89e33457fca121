#pragma once

// A virtual X server of the test's own, on a display number that nobody
// uses (Xvfb chooses it), with a window manager on it: the windows get real title bars, and
// are mapped, exposed and given input as on a desktop. Both processes are
// stopped, by their pids, when the session goes.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nerika::test {

class XvfbSession {
public:
    XvfbSession()
    {
        // The server runs with -noreset: without it, the last client leaving
        // (a probe of xprop before openbox has connected) resets the server,
        // and a window manager connecting during the reset ends at once. Should
        // a start still fail on a loaded machine, the whole session is tried
        // again a few times before the test gives up.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (start())
                return;
            stop(m_windowManager);
            stop(m_server);
        }
    }

    ~XvfbSession()
    {
        stop(m_windowManager);
        stop(m_server);
    }

    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool ready() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    const std::string& display() const { return m_display; }

    // What a shell command writes to its standard output, on this display.
    static std::string output(const std::string& command)
    {
        std::string text;
        if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            std::size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                text.append(buffer, read);
            ::pclose(pipe);
        }
        return text;
    }

private:
    bool start()
    {
        m_error.clear();
        // Xvfb picks a display number that nobody uses and tells it on a pipe
        // (-displayfd), so that tests started side by side never share one.
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            m_error = "cannot make a pipe for Xvfb";
            return false;
        }
        m_server = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, pipeEnds[1]);
        ::close(pipeEnds[1]);
        std::string number;
        if (m_server > 0) {
            pollfd ready{pipeEnds[0], POLLIN, 0};
            char c = 0;
            while (::poll(&ready, 1, 10000) == 1 && ::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
                number += c;
        }
        ::close(pipeEnds[0]);
        if (m_server <= 0 || number.empty()) {
            m_error = "cannot start Xvfb (is it installed? scripts/install-deps.sh installs it)";
            return false;
        }
        m_display = ":" + number;
        ::setenv("DISPLAY", m_display.c_str(), 1);
        m_windowManager = spawn({"openbox", "--sm-disable"});
        if (m_windowManager <= 0
            || !waitFor([] { return output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
                        m_windowManager)) {
            m_error = "cannot start the window manager openbox (scripts/install-deps.sh installs it)";
            return false;
        }
        return true;
    }

    // Starts the program with its output thrown away; `passedFd`, when given,
    // becomes its descriptor 3.
    static pid_t spawn(const std::vector<std::string>& arguments, int passedFd = -1)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (passedFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, passedFd, 3);
        pid_t pid = 0;
        const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }

    // Polls `condition` for up to ten seconds while `process` lives; a
    // process that ended is reaped and forgotten (-1).
    template <typename Condition>
    static bool waitFor(Condition condition, pid_t& process)
    {
        for (int i = 0; i < 1000; ++i) {
            if (condition())
                return true;
            int status = 0;
            if (::waitpid(process, &status, WNOHANG) == process) {
                process = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static void stop(pid_t& pid)
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_display;
    std::string m_error;
};

} // namespace nerika::test
