#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "change_run/ChangeJournal.h"
#include "platform/Failure.h"

namespace nerika {

// Taking back the files of a change journal, newest entry first, through the
// same store a change uses. A file is put back only when it still reads as
// the run left it (its four bits as the run made them, its permission
// otherwise as it was); a file that reads as before the run (never changed,
// or already put back) is left alone; any other file was changed since and
// is not touched. The command line and the window both undo through it.
class JournalUndo {
public:
    enum class Verdict { AsBefore, AsTheRunLeftIt, ChangedSince, Replaced };

    struct Outcome {
        Verdict verdict = Verdict::AsBefore;
        // The file could not be opened, read or put back; `reason` says why.
        bool failed = false;
        Failure reason;
    };

    // `entries` oldest first, as ChangeJournal::read gives them.
    explicit JournalUndo(std::vector<ChangeJournal::Entry> entries);

    std::size_t size() const noexcept { return m_entries.size(); }
    // The k-th entry to undo, newest first.
    const ChangeJournal::Entry& entry(std::size_t k) const noexcept { return m_entries[m_entries.size() - 1 - k]; }

    // What each file reads as now, newest first, with nothing changed: the
    // files that `restore` would put back are those judged AsTheRunLeftIt.
    std::vector<Outcome> judge(const std::function<void(std::size_t)>& progress = {}) const;
    // Judges each file again and puts back those that read as the run left
    // them. `progress` is told the count done so far, on the calling thread.
    // With `chosen` (one flag an entry, newest first), only the files chosen
    // are put back; the others are judged alone.
    std::vector<Outcome> restore(const std::function<void(std::size_t)>& progress = {},
                                 const std::vector<bool>* chosen = nullptr) const;

private:
    std::vector<Outcome> run(bool restore, const std::function<void(std::size_t)>& progress,
                             const std::vector<bool>* chosen) const;

    std::vector<ChangeJournal::Entry> m_entries;
    // When no file appears twice the entries do not depend on one another
    // and are taken on worker threads.
    bool m_distinct = true;
};

} // namespace nerika
