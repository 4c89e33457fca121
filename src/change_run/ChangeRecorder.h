#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/FileState.h"

namespace nerika {

// Where a change run notes the state of each file before it changes the
// file, so that the run can be taken back (the command line's journal).
class ChangeRecorder {
public:
    // A file that the run is about to change, as it is before.
    struct FileToChange {
        // The target as the run lists it.
        std::string_view path;
        // The file's stored state, read by the change itself just before.
        FileState before;
        // The four bits that the change leaves.
        std::uint32_t after = 0;
    };

    virtual ~ChangeRecorder() = default;

    // Notes `entries`, files that the run is about to change, none of which
    // is changed before this returns. Called from the run's worker threads,
    // several at once, each with a group of files of its own. Returns once
    // the entries are handed to the system (a run killed right after leaves
    // them written). Throws when they cannot be written: then none of them is
    // changed and the run stops with the reason.
    virtual void record(std::span<const FileToChange> entries) = 0;
};

} // namespace nerika
