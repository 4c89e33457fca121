#include "change_run/KeptRunJournal.h"

#include <exception>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "change_run/ChangeJournal.h"
#include "platform/NativePath.h"

namespace nerika {

KeptRunJournal::KeptRunJournal(RunJournals journals)
    : m_journals(std::move(journals))
{
}

KeptRunJournal::~KeptRunJournal()
{
    if (m_pruner.joinable())
        m_pruner.join();
    if (!m_journal)
        return;
    const std::string journalPath = m_journal->path();
    const std::size_t recorded = m_journal->recorded();
    m_journal.reset();
    m_journals.finishRun(journalPath, recorded);
}

bool KeptRunJournal::begin(const std::string& start, const AttributeChange& change) noexcept
{
    m_beganOn = std::this_thread::get_id();
    try {
        m_journal = m_journals.startJournal();
        // The run starts no thread for it.
        m_journal->setFlushedAsItGoes(false);
        // Written before any change, so that a run killed keeps it; it is
        // not forced onto the disk (no more than the changes themselves).
        m_journal->beginRun(start, change);
        return true;
    } catch (const std::exception&) {
        if (m_journal) {
            const std::string journalPath = m_journal->path();
            m_journal.reset();
            m_journals.finishRun(journalPath, 0);
        }
        return false;
    }
}

void KeptRunJournal::record(std::span<const ChangeRecorder::FileToChange> entries)
{
    if (!m_journal || m_broken.load(std::memory_order_relaxed))
        return;
    try {
        m_journal->record(entries);
    } catch (const std::exception&) {
        m_broken.store(true, std::memory_order_relaxed);
        return;
    }
    // Noted: this run is kept. On a run with workers the old runs go meanwhile;
    // a run on one thread starts none and weighs them at its end alone.
    if (std::this_thread::get_id() != m_beganOn && !m_pruneStarted.load(std::memory_order_relaxed)
        && !m_pruneStarted.exchange(true)) {
        // Only when there is something to remove: most runs start no thread.
        std::vector<std::string> beyond = m_journals.beyondKeptBytes();
        if (!beyond.empty()) {
            try {
                m_pruner = std::thread([beyond = std::move(beyond)] { RunJournals::remove(beyond); });
            } catch (const std::system_error&) {
                // They go at the end.
            }
        }
    }
}

std::string KeptRunJournal::path() const
{
    return m_journal ? m_journal->path() : std::string();
}

std::string KeptRunJournal::commonFolderOf(PathArrayView targets)
{
    std::string_view common;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string_view path = targets[i];
        const std::size_t separator = path.find_last_of(NativePath::Separator);
        const std::string_view folder = separator == std::string_view::npos ? std::string_view() : path.substr(0, separator + 1);
        if (i == 0) {
            common = folder;
            continue;
        }
        std::size_t same = 0;
        while (same < common.size() && same < folder.size() && common[same] == folder[same])
            ++same;
        // Back to the separator that ends the shared part.
        while (same > 0 && common[same - 1] != NativePath::Separator)
            --same;
        common = common.substr(0, same);
    }
    std::string folder(common);
    // A folder keeps its separator only when it is a root.
    while (folder.size() > 1 && NativePath::endsWithSeparator(folder) && folder[folder.size() - 2] != ':')
        folder.pop_back();
    return folder;
}

} // namespace nerika
