#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/CliChangeRunHost.h"

namespace nerika::cli {

class ChangeJournal;

// The terminal host of `change --journal`: once the targets are confirmed,
// and before the first of them is changed, the state of every target that
// the change will alter goes into the journal (see ChangeJournal), which is on
// disk before the change loop begins. When the journal cannot be written,
// the run ends as cancelled and nothing is changed.
class JournalingChangeRunHost : public CliChangeRunHost {
public:
    // `start` is the folder the targets lie in (FOLDER, or in copy mode the
    // destination): below it no link is followed when the states are read.
    JournalingChangeRunHost(CliCommands::Console console, bool assumeYes, ChangeJournal& journal, std::string start,
                            std::uint32_t setBits, std::uint32_t clearBits, bool keepOriginal);

    Answer confirmTargets(PathArrayView targets, const std::string& countCaption) override;
    void targetChanged(const std::string& path, bool changed, const FailureReason& failure) override;

    // The targets whose state went into the journal.
    std::size_t journaled() const noexcept { return m_journaled; }

private:
    void journal(PathArrayView targets);

    ChangeJournal& m_journal;
    std::string m_start;
    std::uint32_t m_setBits;
    std::uint32_t m_clearBits;
    bool m_keepOriginal;
    std::size_t m_journaled = 0;
    long m_killAfter = 0;
    long m_seen = 0;
};

} // namespace nerika::cli
