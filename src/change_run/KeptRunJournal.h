#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "attribute_change/AttributeChange.h"
#include "change_run/ChangeRecorder.h"
#include "change_run/RunJournals.h"
#include "file_selection/PathArrayView.h"

namespace nerika {

class ChangeJournal;

// The journal of one run kept in the state folder (see RunJournals), so that
// the run can be taken back later though no one asked for a journal: made at
// the confirmation, noting each file before it is changed, and given up when
// it cannot be written, the run going on without it (the files it noted can
// still be put back). Its lines are written before their files change, so a
// run killed keeps them, but they are not forced onto the disk: the system
// writes them out as it does the changes themselves (a journal forced out
// made the window's run 1.67 times as long). When it goes, the journal of a
// run that noted nothing is removed.
//
// The oldest runs go once those kept take more than RunJournals::KeptBytes.
// A run whose files are noted on worker threads removes those beyond the room
// while it works, on a thread of its own started with the first file noted
// (from then on the run is kept for sure, so that nothing goes that its end
// would keep) and only when there is one to remove: removing the journal of
// a million files takes a fifth of a second. Whatever this run's own journal
// grows to is weighed again when it goes.
class KeptRunJournal : public ChangeRecorder {
public:
    explicit KeptRunJournal(RunJournals journals = RunJournals());
    ~KeptRunJournal() override;
    KeptRunJournal(const KeptRunJournal&) = delete;
    KeptRunJournal& operator=(const KeptRunJournal&) = delete;

    // At the confirmation: makes the journal and writes its header.
    // False when that cannot be done; the run then goes on without it.
    bool begin(const std::string& start, const AttributeChange& change) noexcept;

    void record(std::span<const ChangeRecorder::FileToChange> entries) override;

    // Whether every file the run was about to change is noted.
    bool complete() const noexcept { return m_journal && !m_broken.load(std::memory_order_relaxed); }
    // The journal's path; empty before begin() or when it failed.
    std::string path() const;

    // The deepest folder that holds every one of `targets`.
    static std::string commonFolderOf(PathArrayView targets);

private:
    RunJournals m_journals;
    std::unique_ptr<ChangeJournal> m_journal;
    std::atomic<bool> m_broken{false};
    // The thread that began the run; the removal of old runs while it works
    // starts on the first file noted by another thread.
    std::thread::id m_beganOn;
    std::atomic<bool> m_pruneStarted{false};
    std::thread m_pruner;
};

} // namespace nerika
