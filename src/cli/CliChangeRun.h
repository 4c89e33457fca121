#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "attribute_change/AttributeMasks.h"

namespace nerika::cli {

// Changes every target, one after another, with ChangeFileAttributes, and
// remembers which files failed and why. A failed file does not stop the run.
class CliChangeRun {
public:
    struct Failure {
        std::string path;
        std::string reason;
    };

    // Called before each file with its index and the number of targets.
    using Progress = std::function<void(std::size_t index, std::size_t total)>;

    CliChangeRun(AttributeMasks masks, bool keepOriginal);

    void run(const std::vector<std::string>& targets, const Progress& progress);

    std::size_t changedCount() const noexcept { return m_changed; }
    const std::vector<Failure>& failures() const noexcept { return m_failures; }

private:
    AttributeMasks m_masks;
    bool m_keepOriginal;
    std::size_t m_changed = 0;
    std::vector<Failure> m_failures;
};

} // namespace nerika::cli
