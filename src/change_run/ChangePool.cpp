#include "change_run/ChangePool.h"

#include <algorithm>
#include <optional>
#include <vector>
#include <system_error>

#include "attribute_change/FileAttributesChangeModule.h"
#include "attribute_change/PendingAttributeChange.h"
#include "change_run/ChangeRecorder.h"
#include "platform/FileSystemService.h"
#include "platform/WorkerThreads.h"

namespace nerika {

ChangePool::ChangePool(PathArrayView targets, const AttributeChange& asked, unsigned threads,
                       ChangeRecorder* recorder)
    : m_targets(targets)
    , m_change(asked)
    , m_recorder(recorder)
{
    const unsigned wanted = WorkerThreads::asked(threads);
    const std::size_t batches = (m_targets.size() + BatchSize - 1) / BatchSize;
    const unsigned workers = batches <= 2 || wanted <= 1
        ? 1u
        : static_cast<unsigned>(std::min<std::size_t>(wanted, batches));
    if (workers == 1)
        // Each file is changed when its outcome is asked for; with a
        // recorder a group at a time, so that its files are noted together.
        m_batchSize = m_recorder ? RecordGroup : 1;
    m_batchCount = (m_targets.size() + m_batchSize - 1) / m_batchSize;
    // With a recorder every worker holds a group of files open at once.
    if (m_recorder && workers > 1)
        FileSystemService::makeRoomForOpenFiles(workers * RecordGroup);
    // The workers change the files; the caller's thread takes the outcomes
    // (and changes a batch that nobody has begun).
    const auto run = [this](Batch& batch, std::vector<Outcome>& outcomes, std::vector<Batch>&) {
        this->change(batch, outcomes);
        return true;
    };
    m_executor = std::make_unique<Executor>(workers == 1 ? 1 : workers + 1, run);
    // Enough batches handed in that no worker waits for the next, few enough
    // that they cost nothing to hold.
    m_batchesAhead = workers == 1 ? 1 : 8 * static_cast<std::size_t>(workers);
    addBatchesBeyond(0);
}

ChangePool::~ChangePool()
{
    stop();
    m_executor.reset();
}

void ChangePool::stop() noexcept
{
    m_stopping.store(true, std::memory_order_relaxed);
    m_executor->stop();
}

void ChangePool::addBatchesBeyond(std::size_t taken)
{
    while (m_batchesAdded < m_batchCount && m_batchesAdded < taken + m_batchesAhead) {
        const std::size_t first = m_batchesAdded * m_batchSize;
        m_executor->add(Batch{first, std::min(m_batchSize, m_targets.size() - first)});
        ++m_batchesAdded;
    }
}

const ChangePool::Outcome& ChangePool::outcome(std::size_t n)
{
    if (!m_taking || n >= m_takingFirst + m_taking->size()) {
        const std::size_t batch = n / m_batchSize;
        addBatchesBeyond(batch + 1);
        m_taking = m_executor->next();
        m_takingFirst = batch * m_batchSize;
        if (!m_taking) {
            // Stopped before it was begun.
            m_notBegun = {};
            return m_notBegun;
        }
    }
    const Outcome& result = (*m_taking)[n - m_takingFirst];
    if (result.error)
        std::rethrow_exception(result.error);
    return result;
}

void ChangePool::change(const Batch& batch, std::vector<Outcome>& outcomes)
{
    const std::size_t first = batch.first;
    const std::size_t count = batch.count;
    outcomes.resize(count);
    if (m_recorder) {
        for (std::size_t group = 0; group < count; group += RecordGroup) {
            const std::size_t size = std::min(RecordGroup, count - group);
            changeRecorded(first + group, std::span<Outcome>(outcomes).subspan(group, size));
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Outcome& outcome = outcomes[i];
        // A pool that is going begins no further file.
        if (m_stopping.load(std::memory_order_relaxed))
            continue;
        try {
            outcome.changed = ChangeFileAttributes(m_targets.string(first + i), m_change,
                                                   outcome.failure, outcome.written);
        } catch (...) {
            // Whatever the change let through reaches the caller's thread,
            // as it would have without the pool.
            outcome.changed = false;
            outcome.error = std::current_exception();
        }
    }
}

std::exception_ptr ChangePool::recordFailure()
{
    const std::lock_guard lock(m_failureMutex);
    return m_recordFailure;
}

void ChangePool::changeRecorded(std::size_t first, std::span<Outcome> outcomes)
{
    // Each file is opened and read once; the files held so far are noted,
    // and only then changed, from the same read. A file that is held
    // elsewhere (another run, or this run through another name of it) is
    // waited for only once nothing else is held, so that two waiters never
    // wait for each other.
    std::vector<std::optional<PendingAttributeChange>> pending(outcomes.size());
    std::vector<ChangeRecorder::FileToChange> entries;
    entries.reserve(outcomes.size());
    std::size_t heldFrom = 0;
    std::size_t held = 0;
    bool failed = false;
    const auto changeHeld = [&](std::size_t end) {
        if (!failed && !entries.empty()) {
            try {
                m_recorder->record(entries);
            } catch (...) {
                {
                    const std::lock_guard lock(m_failureMutex);
                    if (!m_recordFailure)
                        m_recordFailure = std::current_exception();
                }
                m_recordFailed.store(true, std::memory_order_release);
                failed = true;
            }
        }
        entries.clear();
        const std::exception_ptr failure = failed ? recordFailure() : nullptr;
        for (std::size_t i = heldFrom; i < end; ++i) {
            if (!pending[i])
                continue;
            if (failed) {
                // Nothing is changed that could not be noted first.
                outcomes[i].error = failure;
            } else {
                try {
                    outcomes[i].changed = pending[i]->apply(outcomes[i].failure);
                    outcomes[i].written = outcomes[i].changed && pending[i]->written();
                } catch (...) {
                    outcomes[i].changed = false;
                    outcomes[i].error = std::current_exception();
                }
            }
            // Closed (and unlocked for other runs) as soon as it is done.
            pending[i].reset();
        }
        heldFrom = end;
        held = 0;
    };
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        Outcome& outcome = outcomes[i];
        outcome = {};
        if (failed || m_recordFailed.load(std::memory_order_acquire)) {
            outcome.error = recordFailure();
            continue;
        }
        if (m_stopping.load(std::memory_order_relaxed))
            continue;
        const std::string path = m_targets.string(first + i);
        try {
            pending[i].emplace(path, m_change, held == 0);
            if (!pending[i]->ready()) {
                changeHeld(i);
                if (failed) {
                    pending[i].reset();
                    outcome.error = recordFailure();
                    continue;
                }
                pending[i]->waitAndRead();
            }
            ++held;
            if (pending[i]->changesAnything())
                entries.push_back({m_targets[first + i], pending[i]->before(), pending[i]->after()});
        } catch (const std::exception& error) {
            // The file cannot be opened or read: it fails as its change would.
            pending[i].reset();
            outcome.failure = Failure::ofFile(error, path);
        } catch (...) {
            pending[i].reset();
            outcome.error = std::current_exception();
        }
    }
    changeHeld(outcomes.size());
}

} // namespace nerika
