/*
 * Applies one pair of masks to a list of files; the count and the failures add up over several
 * calls of run(), which does not reset them.
 */
#include "cli/CliChangeRun.h"

#include "attribute_change/FileAttributesChangeModule.h"

namespace nerika::cli {

CliChangeRun::CliChangeRun(AttributeMasks masks, bool keepOriginal)
    : m_masks(masks)
    , m_keepOriginal(keepOriginal)
{
}

void CliChangeRun::run(const std::vector<std::string>& targets, const Progress& progress)
{
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (progress)
            progress(i, targets.size());
        std::string reason;
        if (ChangeFileAttributes(targets[i], m_masks.OnMask, m_masks.OffMask, m_keepOriginal, reason))
            ++m_changed;
        else
            m_failures.push_back({targets[i], reason.empty() ? std::string("unknown error") : reason});
    }
    // Index and total are equal in this last call: 3 targets report 0, 1, 2 and then 3.
    if (progress)
        progress(targets.size(), targets.size());
}

} // namespace nerika::cli
