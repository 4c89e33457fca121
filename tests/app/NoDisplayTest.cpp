// The window program started where there is no display: it says so plainly
// and how to go on, and ends with exit code 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

ProgramRun runWithout(const std::string& unset)
{
    const std::string command = "env " + unset + " '" NERIKA_PROGRAM "' 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(NoDisplay, SaysTheWindowNeedsADesktopAndHowToGoOn)
{
    const ProgramRun run = runWithout("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("needs a graphical desktop"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nerika-cli --help"), std::string::npos) << run.output;
    // Only commands that the installed programs have: no path into a build.
    EXPECT_EQ(run.output.find("build/"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("src/app"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("qt.qpa"), std::string::npos) << run.output;
    // One or two lines.
    std::size_t lines = 0;
    for (char c : run.output)
        lines += c == '\n';
    EXPECT_LE(lines, 2u);
}

TEST(NoDisplay, AnEmptyDisplayCountsAsNone)
{
    const ProgramRun run = runWithout("-u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY=");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("needs a graphical desktop"), std::string::npos) << run.output;
}

} // namespace
