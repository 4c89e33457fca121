#pragma once

#include <iosfwd>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "file_selection/PathArray.h"
#include "platform/Failure.h"

namespace nerika::cli {

// The targets that the paths of list and change name: a folder gives its
// files that pass the filter, collected as the window's folder list collects
// them (with --tree its whole tree); a file is a target itself when it passes
// the same filter (its extension and its attributes), as a file dropped on the
// window's list is one.
class CliTargets {
public:
    // The paths that --files-from names: FILE's (standard input's for "-"),
    // one a line or, with `nullSeparated`, NUL-separated; empty ones are
    // skipped. Throws Failure when FILE cannot be read.
    static std::vector<std::string> readList(const std::string& from, bool nullSeparated, std::istream& in);

    // Appends the targets of `paths` in their order; false, with `failure`
    // saying why, when a path cannot be collected (then `targets` holds what
    // was found so far, and nothing may be changed from it).
    static bool collect(const CliOptions& options, const std::vector<std::string>& paths, PathArray& targets,
                        Failure& failure);
    // The same targets handed to `take` one by one, in the same order, each
    // as soon as it is found; `take` returning false ends the collection
    // there (true). A failure comes after the targets found before it.
    static bool collect(const CliOptions& options, const std::vector<std::string>& paths,
                        const std::function<bool(std::string_view path)>& take, Failure& failure);
};

} // namespace nerika::cli
