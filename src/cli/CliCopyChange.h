#pragma once

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"

namespace nerika::cli {

// change --copy-to: the window's change run in copy mode over FOLDER's tree,
// with DEST as the destination text. Returns the exit code.
int runCopyChange(const CliOptions& options, CliCommands::Console console);

} // namespace nerika::cli
