#pragma once

// A virtual X server of the test's own, on a display number that nobody
// uses, with a window manager on it: the windows get real title bars, and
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
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nerika::test {

class XvfbSession {
public:
    XvfbSession()
    {
        for (int number = 90; number < 200 && m_server <= 0; ++number) {
            if (exists("/tmp/.X11-unix/X" + std::to_string(number)) || exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            const std::string display = ":" + std::to_string(number);
            pid_t server = spawn({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
            if (server <= 0) {
                m_error = "cannot start Xvfb (is it installed? scripts/install-deps.sh installs it)";
                return;
            }
            if (waitFor([&] { return exists("/tmp/.X11-unix/X" + std::to_string(number)); }, server)) {
                m_server = server;
                m_display = display;
            } else {
                stop(server); // another server took the number meanwhile
            }
        }
        if (m_server <= 0) {
            if (m_error.empty())
                m_error = "no free display number for Xvfb";
            return;
        }
        ::setenv("DISPLAY", m_display.c_str(), 1);
        m_windowManager = spawn({"openbox", "--sm-disable"});
        if (m_windowManager <= 0
            || !waitFor([] { return output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
                        m_windowManager)) {
            m_error = "cannot start the window manager openbox (scripts/install-deps.sh installs it)";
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
    static bool exists(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }

    static pid_t spawn(const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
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
