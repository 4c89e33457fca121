#pragma once


#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "file_selection/PathArray.h"

namespace nerika::cli {

// `change --dry-run`: for each target that the run would collect, its
// attributes now and after the change, as the change itself computes them
// (AttributeChangeRule), then the counts. Nothing is copied or changed.
// Returns 0, or 1 when a target's attributes could not be read.
class CliDryRun {
public:
    explicit CliDryRun(CliCommands::Console console);

    int run(const CliOptions& options, const PathArray& targets);

private:
    CliCommands::Console m_console;
};

} // namespace nerika::cli
