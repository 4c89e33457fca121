/*
 * Runs nerika-cli for the tests and returns its exit code and both outputs in one CliResult,
 * whichever way it is reached. In process, the arguments are parsed first and the commands run
 * only if the parse yields options. A full output disk is a failing stream buffer there, and
 * /dev/full for the built program.
 */
#include "CliRunner.h"

#include <cerrno>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"

namespace nerika::test {

const char* nameOf(CliWay way)
{
    return way == CliWay::InProcess ? "InProcess" : "Program";
}

namespace {

// A disk that is full: every write fails as /dev/full's does.
class FullDisk : public std::streambuf {
protected:
    // The buffer has no room set aside, so every character written lands here, and the end-of-file
    // result turns the stream bad.
    int_type overflow(int_type) override
    {
        errno = ENOSPC;
        return traits_type::eof();
    }
};

} // namespace

CliResult runCli(CliWay way, const std::vector<std::string>& arguments, CliOutput output)
{
    if (way == CliWay::Program) {
        if (output == CliOutput::Captured)
            return runProgram(NERIKA_CLI_PATH, arguments);
        // sh takes the program's path as $0 and the arguments as "$@", so none is read as shell
        // text; exec makes the exit code the program's own.
        std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" >/dev/full", NERIKA_CLI_PATH};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        return runProgram("/bin/sh", shell);
    }

    std::vector<const char*> argv{"nerika-cli"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream captured;
    FullDisk fullDisk;
    std::ostream full(&fullDisk);
    std::ostream& out = output == CliOutput::Captured ? static_cast<std::ostream&>(captured) : full;
    std::ostringstream err;
    std::istringstream in;
    CliResult result;
    const cli::CliParseResult parsed = cli::parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    result.exitCode = parsed.options ? cli::CliCommands({out, err, in, false, false}).run(*parsed.options)
                                     : parsed.exitCode;
    result.out = captured.str();
    result.err = err.str();
    return result;
}

std::string withRoot(std::string text, const std::string& root)
{
    // The search resumes behind the inserted root, so an "@" within root itself is not replaced
    // again.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + root.size()))
        text.replace(at, 1, root);
    return text;
}

} // namespace nerika::test
