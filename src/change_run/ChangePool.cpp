#include "change_run/ChangePool.h"

#include <algorithm>
#include <system_error>

#include "attribute_change/FileAttributesChangeModule.h"

namespace nerika {

namespace {

// Batches in flight per worker: enough that no worker waits for the caller
// to take outcomes, few enough that an abandoned run has changed little
// beyond what it reported.
constexpr std::size_t BatchesPerWorker = 4;
constexpr unsigned MostThreads = 16;

// The number of threads that the machine runs at once, at most MostThreads.
unsigned machineThreads() noexcept
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, MostThreads);
}

} // namespace

ChangePool::ChangePool(PathArrayView targets, std::int16_t OnMask, std::int16_t OffMask,
                       bool KeepOriginal, unsigned threads)
    : m_targets(targets)
    , m_onMask(OnMask)
    , m_offMask(OffMask)
    , m_keepOriginal(KeepOriginal)
{
    const unsigned wanted = threads == 0 ? machineThreads() : std::min(threads, MostThreads);
    const std::size_t batches = batchCount();
    const unsigned workers = batches <= 2 || wanted <= 1
        ? 0u
        : static_cast<unsigned>(std::min<std::size_t>(wanted, batches));
    m_slots.resize(std::max<std::size_t>(1, workers * BatchesPerWorker));
    startWorkers(workers);
}

ChangePool::~ChangePool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping.store(true, std::memory_order_relaxed);
    }
    m_workWaiting.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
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
        m_single.changed =
            ChangeFileAttributes(m_targets.string(n), m_onMask, m_offMask, m_keepOriginal, m_single.failure);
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
    for (std::size_t i = 0; i < count; ++i) {
        Outcome& outcome = slot.outcomes[i];
        outcome.failure = {};
        outcome.error = nullptr;
        // A pool that is going begins no further file.
        if (m_stopping.load(std::memory_order_relaxed)) {
            outcome.changed = false;
            continue;
        }
        try {
            outcome.changed = ChangeFileAttributes(m_targets.string(first + i), m_onMask, m_offMask, m_keepOriginal,
                                                   outcome.failure);
        } catch (...) {
            // Whatever the change let through reaches the caller's thread,
            // as it would have without the pool.
            outcome.changed = false;
            outcome.error = std::current_exception();
        }
    }
}

} // namespace nerika
