#pragma once


#include <optional>
#include <string>

#include "cli/CliCommands.h"
#include "platform/Failure.h"
#include "cli/CliOptions.h"
#include "file_selection/PathArray.h"

namespace nerika::cli {

// `change --dry-run`: for each target that the run would collect, its
// attributes now and after the change, as the change itself computes them
// (ChangeForecast), then the counts. Each target is asked what the real run
// would ask of it: the store's refusal of a bit it cannot keep, then the
// volume (mounted read-only) and the file (only its owner may change it); a
// target that would fail is shown so, with the reason. Nothing is copied or
// changed. Returns 0, or 1 when the real run would fail.
class CliDryRun {
public:
    explicit CliDryRun(CliCommands::Console console);

    int run(const CliOptions& options, const PathArray& targets);

private:
    // Why the first write of a change to `path` would fail on its volume or
    // for its owner; nothing when it would not.
    static std::optional<Failure> volumeRefusal(const std::string& path);

    CliCommands::Console m_console;
};

} // namespace nerika::cli
