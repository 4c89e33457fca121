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

namespace {

// Batches in flight per worker: enough that no worker waits for the caller
// to take outcomes, few enough that an abandoned run has changed little
// beyond what it reported.
constexpr std::size_t BatchesPerWorker = 4;

} // namespace

ChangePool::ChangePool(PathArrayView targets, std::int16_t OnMask, std::int16_t OffMask, bool KeepOriginal,
                       unsigned threads, ChangeRecorder* recorder)
    : m_targets(targets)
    , m_onMask(OnMask)
    , m_offMask(OffMask)
    , m_keepOriginal(KeepOriginal)
    , m_recorder(recorder)
{
    const unsigned wanted = WorkerThreads::asked(threads);
    const std::size_t batches = batchCount();
    const unsigned workers = batches <= 2 || wanted <= 1
        ? 0u
        : static_cast<unsigned>(std::min<std::size_t>(wanted, batches));
    m_slots.resize(std::max<std::size_t>(1, workers * BatchesPerWorker));
    // With a recorder every worker holds a group of files open at once.
    if (m_recorder && workers > 0)
        FileSystemService::makeRoomForOpenFiles(workers * RecordGroup);
    startWorkers(workers);
}

ChangePool::~ChangePool()
{
    stop();
    for (std::thread& worker : m_workers)
        worker.join();
}

void ChangePool::stop() noexcept
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping.store(true, std::memory_order_relaxed);
    }
    m_workWaiting.notify_all();
}

std::size_t ChangePool::batchCount() const noexcept
{
    return (m_targets.size() + BatchSize - 1) / BatchSize;
}

void ChangePool::startWorkers(unsigned threads)
{
    m_workers.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i)
            m_workers.emplace_back(&ChangePool::work, this);
    } catch (const std::system_error&) {
        // Fewer threads than asked for (or none, and the caller's thread
        // changes every file): slower, never different.
    }
}

const ChangePool::Outcome& ChangePool::outcome(std::size_t n)
{
    if (m_workers.empty()) {
        // Without workers, each file is changed when its outcome is asked
        // for, as a loop in one thread changes it.
        m_single = {};
        if (m_stopping.load(std::memory_order_relaxed))
            return m_single;
        if (m_recorder)
            changeRecorded(n, std::span<Outcome>(&m_single, 1));
        else
            m_single.changed = ChangeFileAttributes(m_targets.string(n), m_onMask, m_offMask, m_keepOriginal,
                                                    m_single.failure, m_single.written);
        if (m_single.error)
            std::rethrow_exception(m_single.error);
        return m_single;
    }
    const std::size_t batch = n / BatchSize;
    Slot& slot = m_slots[batch % m_slots.size()];
    std::unique_lock lock(m_mutex);
    if (batch != m_takingBatch) {
        // The batches before this one are taken: their slots are free.
        m_takingBatch = batch;
        m_workWaiting.notify_all();
    }
    for (;;) {
        if (slot.batch == batch && slot.done)
            break;
        if (m_nextBatch == batch) {
            // Nobody has begun it: the caller's thread changes it itself.
            ++m_nextBatch;
            slot.batch = batch;
            slot.done = false;
            lock.unlock();
            change(batch, slot);
            lock.lock();
            slot.done = true;
            break;
        }
        m_batchDone.wait(lock);
    }
    lock.unlock();
    const Outcome& result = slot.outcomes[n % BatchSize];
    if (result.error)
        std::rethrow_exception(result.error);
    return result;
}

void ChangePool::work()
{
    const std::size_t batches = batchCount();
    for (;;) {
        std::size_t batch = 0;
        Slot* slot = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_workWaiting.wait(lock, [&] {
                return m_stopping.load(std::memory_order_relaxed) || m_nextBatch >= batches
                    || m_nextBatch < m_takingBatch + m_slots.size();
            });
            if (m_stopping.load(std::memory_order_relaxed) || m_nextBatch >= batches)
                return;
            batch = m_nextBatch++;
            slot = &m_slots[batch % m_slots.size()];
            slot->batch = batch;
            slot->done = false;
        }
        change(batch, *slot);
        {
            const std::lock_guard lock(m_mutex);
            slot->done = true;
        }
        m_batchDone.notify_all();
    }
}

void ChangePool::change(std::size_t batch, Slot& slot)
{
    const std::size_t first = batch * BatchSize;
    const std::size_t count = std::min(BatchSize, m_targets.size() - first);
    slot.outcomes.resize(count);
    if (m_recorder) {
        for (std::size_t group = 0; group < count; group += RecordGroup) {
            const std::size_t size = std::min(RecordGroup, count - group);
            changeRecorded(first + group, std::span<Outcome>(slot.outcomes).subspan(group, size));
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Outcome& outcome = slot.outcomes[i];
        outcome.written = false;
        outcome.failure = {};
        outcome.error = nullptr;
        // A pool that is going begins no further file.
        if (m_stopping.load(std::memory_order_relaxed)) {
            outcome.changed = false;
            continue;
        }
        try {
            outcome.changed = ChangeFileAttributes(m_targets.string(first + i), m_onMask, m_offMask, m_keepOriginal,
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
    const std::lock_guard lock(m_mutex);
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
    std::vector<ChangeRecorder::Entry> entries;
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
                    const std::lock_guard lock(m_mutex);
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
                    outcomes[i].written = outcomes[i].changed && pending[i]->changesAnything();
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
            pending[i].emplace(path, m_onMask, m_offMask, m_keepOriginal, held == 0);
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
            outcome.failure = FailureReason::ofFile(error, path);
        } catch (...) {
            pending[i].reset();
            outcome.error = std::current_exception();
        }
    }
    changeHeld(outcomes.size());
}

} // namespace nerika
