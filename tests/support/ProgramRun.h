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

// Sets LC_ALL while it lives, for the runs made meanwhile (in this process
// and the programs started from it), and puts back what was there: the
// language that nerika-cli speaks, and that of the system's texts.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* locale);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    bool m_hadOne = false;
    std::string m_before;
};

// The locale of a run in Japanese; the Japanese texts come whether or not
// the system has that locale (its own error texts only where it has).
inline constexpr const char* JapaneseLocale = "ja_JP.UTF-8";
// The locale of a run in English.
inline constexpr const char* EnglishLocale = "C.UTF-8";

// Runs `program` with `arguments`; a run that takes longer than a minute is killed.
CliResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     CliInput inputKind = CliInput::Pipe, const std::string& input = {});

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

} // namespace nerika::test
