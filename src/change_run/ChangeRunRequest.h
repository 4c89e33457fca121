#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "attribute_change/AttributeChange.h"

namespace nerika {

class ChangeRecorder;

// Which files of a folder a change run takes, as the collector filters them.
struct FileFilter {
    // Only files with this extension, in any case; "" lets every extension pass.
    std::string extension;
    // The sum of the attribute bits a file must have one of (with `exact`,
    // exactly these of the four); 0 lets every file pass unless `exact`.
    std::int16_t attributeMask = 0;
    bool exact = false;
    // The whole tree below the folder, not only the files directly in it.
    bool wholeTree = false;
};

// What a change run is asked to do.
struct ChangeRunRequest {
    // The folder the run works in, in folder-list form (a root keeps its
    // separator, any other folder has none at its end).
    std::string folder;
    // The targets: the files of `folder` that pass this filter; without a
    // filter, the files of `chosenFiles`.
    std::optional<FileFilter> filter;
    // Full paths, in the order the user sees them.
    std::vector<std::string> chosenFiles;
    // Without a filter: the chosen files are already TargetFiles' entries
    // (up to the first empty one), which the run reads as it was handed them
    // instead of `chosenFiles`; so the window's list and the run share one
    // table of paths.
    bool chosenInTargetFiles = false;
    // What the run does to every target's attributes.
    AttributeChange change;
    // Copy mode: the folder that receives a copy of `folder`, whose copies of
    // the targets are changed instead. An empty text is a copy mode whose
    // destination was never chosen.
    std::optional<std::string> copyDestination;
    // Threads that change the targets, and in copy mode copy the files: 0 for
    // as many as the machine runs at once (at most 16), 1 for the calling
    // thread alone. The outcomes, and the files copied, reach the host in the
    // order of the list and of the copy either way.
    unsigned changeThreads = 0;
    // Where each file's state is noted before the file is changed (the
    // command line's journal); none by default. Not owned.
    ChangeRecorder* recorder = nullptr;
    // The signal that asks the run to stop (0 while there is none; see
    // Interruption): the run then ends as a failure does, with the
    // interruption as its reason, its kept files back and, before any file
    // was changed, a destination that it made removed. None by default. Not owned.
    const std::atomic<int>* interruption = nullptr;
};

} // namespace nerika
