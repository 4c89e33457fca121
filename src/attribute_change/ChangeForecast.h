#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "attribute_change/AttributeChange.h"
#include "platform/Failure.h"

namespace nerika {

class FileAttributeHandle;

// What `change` would do to one file, told
// without writing anything: the preview of a run (a dry run) says from it what
// the run will do, refusals included.
struct ChangeForecast {
    // The four bits as the file reads now, and as the change would leave them.
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    // Why the change would fail for this file before anything of it is
    // written (its store cannot keep the change whole: a bit the volume
    // cannot hold, a bit that would make the file something other than a
    // regular file); nothing when the change can be made.
    std::optional<Failure> refusal;

    bool changesAnything() const noexcept { return after != before; }

    // The forecast for the file at `path`, read as the change reads it (the
    // file is opened, not locked: nothing is written). A file that cannot be
    // opened or read throws Failure, as the change would fail on it.
    static ChangeForecast of(const std::string& path, const AttributeChange& change);
    // The same for a file already open.
    static ChangeForecast of(FileAttributeHandle& file, const AttributeChange& change);
};

} // namespace nerika
