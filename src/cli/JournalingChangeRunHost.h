#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "attribute_change/AttributeChange.h"
#include "cli/CliChangeRunHost.h"

namespace nerika {
class ChangeJournal;
class KeptRunJournal;
}

namespace nerika::cli {

// The terminal host of `change --journal`: once the targets are confirmed,
// and before the first of them is changed, the run's header goes into the
// journal (see ChangeJournal) and onto disk; the run's own recorder (the
// journal itself) then notes each file before it is changed. When the header
// cannot be written, the run ends as cancelled and nothing is changed.
class JournalingChangeRunHost : public CliChangeRunHost {
public:
    // `start` is the folder the targets lie in (FOLDER, or in copy mode the
    // destination): below it no link is followed when the states are read.
    JournalingChangeRunHost(CliCommands::Console console, bool assumeYes, ChangeJournal& journal, std::string start,
                            const AttributeChange& change);
    // A run kept in the state folder: its journal begins at the confirmation
    // too, and a journal that cannot be written leaves the run without one.
    JournalingChangeRunHost(CliCommands::Console console, bool assumeYes, KeptRunJournal& kept, std::string start,
                            const AttributeChange& change);

    Answer confirmTargets(PathArrayView targets, const std::string& countCaption) override;
    void targetChanged(const std::string& path, bool changed, const Failure& failure) override;

private:
    JournalingChangeRunHost(CliCommands::Console console, bool assumeYes, ChangeJournal* journal, KeptRunJournal* kept,
                            std::string start, const AttributeChange& change);
    // Shows that the journal could not be written, and why.
    void showJournalFailure(const std::exception& error);

    ChangeJournal* m_journal = nullptr;
    KeptRunJournal* m_kept = nullptr;
    std::string m_start;
    AttributeChange m_change;
    long m_killAfter = 0;
    long m_seen = 0;
};

} // namespace nerika::cli
