#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nerika {

class ChangeJournal;

// The journals of the user's last runs, one file a run, in the user's state
// folder: $XDG_STATE_HOME/nerika, ~/.local/state/nerika without it (on
// Windows %LOCALAPPDATA%\nerika). The folder is made for its owner alone
// (0700), each journal too (0600, see ChangeJournal). Files are named after
// the time the run started (UTC, to the nanosecond) and the process, so that
// their names sort as the runs started; a run that was taken back keeps its
// journal under the name with ".undone" after it. After each run the oldest
// journals go until those left take at most KeptBytes (the newest stays
// whatever its size). The window journals every run there, and so does
// nerika-cli when no --journal is given; `nerika-cli undo --last` takes back
// the newest run that has not been undone.
class RunJournals {
public:
    static constexpr std::uintmax_t KeptBytes = 64u << 20;

    struct Run {
        std::string path;
        // When the run started, from the journal's name.
        std::time_t started = 0;
        // What the header says: the folder of the targets, the letters set
        // and cleared, whether the other attributes were kept.
        std::string start;
        std::string set;
        std::string clear;
        bool keep = true;
        // The files noted (those the run was about to change).
        std::size_t files = 0;
        bool undone = false;
    };

    // The user's state folder; empty when there is none (no home).
    static std::string defaultFolder();

    explicit RunJournals(std::string folder = defaultFolder());

    const std::string& folder() const noexcept { return m_folder; }

    // A new journal for a run starting now, the folder made when missing.
    // Throws Failure when it cannot be made.
    std::unique_ptr<ChangeJournal> startJournal() const;

    // Every run kept that noted a file, oldest first. A journal that cannot
    // be read (not the user's, no header of ours) is left out.
    std::vector<Run> list() const;
    // The newest run not yet taken back.
    std::optional<Run> newestNotUndone() const;
    // Names `run` as taken back. Throws Failure.
    void markUndone(const Run& run) const;
    // After a run: its journal goes when it noted no file (a run not
    // confirmed, or one that changed nothing), then the oldest until those
    // left fit in KeptBytes. Never throws.
    void finishRun(const std::string& journalPath, std::size_t recorded) const noexcept;
    void prune() const noexcept;
    // The journals that prune() would remove now, oldest first.
    std::vector<std::string> beyondKeptBytes() const noexcept;
    // Removes the journals at `paths`. Never throws.
    static void remove(const std::vector<std::string>& paths) noexcept;

private:
    std::string m_folder;
};

} // namespace nerika
