#include "CliRunner.h"

#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"

namespace nerika::test {

const char* nameOf(CliWay way)
{
    return way == CliWay::InProcess ? "InProcess" : "Program";
}

CliResult runCli(CliWay way, const std::vector<std::string>& arguments)
{
    if (way == CliWay::Program)
        return runProgram(NERIKA_CLI_PATH, arguments);

    std::vector<const char*> argv{"nerika-cli"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    CliResult result;
    const cli::CliParseResult parsed = cli::parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    result.exitCode = parsed.options ? cli::CliCommands({out, err, in, false, false}).run(*parsed.options)
                                     : parsed.exitCode;
    result.out = out.str();
    result.err = err.str();
    return result;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace nerika::test
