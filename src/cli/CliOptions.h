#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "attribute_change/AttributeChange.h"

namespace nerika::cli {

// Exit codes of nerika-cli.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// What the command line asks for, already checked: the letters are turned
// into attribute bits and the extension has lost its leading dots.
struct CliOptions {
    enum class Command { List, Show, Change, Undo };

    Command command = Command::List;

    // list and change: the paths named (folders to collect from, files that
    // are targets themselves), and the filter. `folder` is the one path when
    // exactly one is named (copy mode's FOLDER), in folder-list form.
    std::vector<std::string> paths;
    std::string folder;
    // list, show and change --files-from FILE: more paths, read from FILE
    // ("-" for standard input), one a line, or NUL-separated with -0.
    std::string filesFrom;
    std::string extension;
    std::uint32_t filterBits = 0;
    bool exactMatch = false;
    bool wholeTree = false;

    // change: the switch panel and the confirmation.
    AttributeChange change;
    bool assumeYes = false;
    // change --copy-to: copy FOLDER's tree into copyDestination first and
    // change the copies (the window's copy mode, with Text1's text).
    bool copyMode = false;
    std::string copyDestination;

    // change --dry-run: print what each target would become, change nothing.
    bool dryRun = false;
    // change --journal FILE: the journal to append each file's state to
    // before it is changed ("" for none).
    std::string journal;

    // list, show and change --dry-run: one JSON object a line.
    bool json = false;
    // -0: --files-from's paths are NUL-separated; list writes a NUL after
    // each path instead of a line break.
    bool nullSeparated = false;

    // show: the files to describe.
    std::vector<std::string> files;

    // -q: only failures, and the summary when something failed; -v: each
    // file as it is changed.
    bool quiet = false;
    bool verbose = false;
    // -j N: the threads of every pool (0: the processors the process may
    // use, at most 16; 1: no worker threads).
    unsigned jobs = 0;
    // --no-progress: no progress line, even on a terminal.
    bool progress = true;

    // undo: the journal to undo; --last: the newest run kept that is not
    // undone; --list: the runs kept.
    std::string undoJournal;
    bool undoLast = false;
    bool undoList = false;
};

// Either the options to run with, or the exit code to end with at once (after
// --help, or a usage error whose message has been written to `err`).
struct CliParseResult {
    std::optional<CliOptions> options;
    int exitCode = ExitSuccess;
};

// Parses argv (UTF-8 or the system's bytes, as the platform hands them over).
CliParseResult parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The extension box's rule: leading dots are dropped, nothing else changes.
std::string extensionWithoutLeadingDots(const std::string& text);

} // namespace nerika::cli
