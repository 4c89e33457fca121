#pragma once

#include <string>
#include <vector>

namespace nerika::test {

// One run of a program, with what it wrote and how it ended.
struct CliResult {
    int exitCode = -1;
    std::string out;
    // Standard error; on a terminal run, everything the terminal showed
    // (the echo of the typed answer included).
    std::string err;
};

enum class CliInput {
    // Standard input is a pipe holding `input`; no terminal anywhere.
    Pipe,
    // Standard input and standard error are a terminal on which `input` is typed.
    Terminal,
    // Standard output too goes to that terminal (`out` stays empty; `err`
    // holds everything the terminal showed).
    TerminalOnly,
};

// Runs `program` with `arguments`; a run that takes longer than a minute is killed.
CliResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     CliInput inputKind = CliInput::Pipe, const std::string& input = {});

} // namespace nerika::test
