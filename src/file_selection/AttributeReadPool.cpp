/*
 * Collects files into numbered batches, has them read by worker threads or by the caller, and
 * hands the entries out in the order added. m_order belongs to the caller's thread and owns the
 * batches; m_waiting, guarded by m_mutex, holds plain pointers to those still to be read. A
 * batch's done flag passes its entries from the reading thread back to the caller.
 */
#include "file_selection/AttributeReadPool.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

namespace nerika {

namespace {

constexpr unsigned MostThreads = 16;
// Larger than any batch number in practice, so no batch is skipped until a read fails.
constexpr std::uint64_t NoFailure = std::numeric_limits<std::uint64_t>::max();

} // namespace

unsigned AttributeReadPool::machineThreads() noexcept
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
    return std::clamp(cores, 1u, MostThreads);
}

AttributeReadPool::AttributeReadPool(unsigned threads)
    : m_threads(std::min(threads, MostThreads))
    , m_firstFailed(NoFailure)
{
}

AttributeReadPool::~AttributeReadPool()
{
    {
        // Set under the lock, so a worker about to sleep cannot miss the wake-up. Waiting batches
        // are dropped unread, but a batch being read is finished before join returns, while
        // m_order still owns it.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
    }
    m_workWaiting.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void AttributeReadPool::add(std::int32_t folder, File file)
{
    if (m_order.empty() || m_order.back()->submitted) {
        auto batch = std::make_unique<Batch>();
        batch->number = m_nextNumber++;
        batch->entries.reserve(BatchSize);
        m_order.push_back(std::move(batch));
    }
    Batch& filling = *m_order.back();
    filling.entries.push_back(Entry{folder, std::move(file), 0, nullptr});
    if (filling.entries.size() < BatchSize)
        return;
    // Must come before submit, which reads the batch on the spot when there are no workers.
    if (m_workers.empty() && m_threads > 1)
        startWorkers();
    submit(filling);
    // Listing runs ahead of reading by a bounded number of batches.
    bool tooFar = false;
    {
        const std::lock_guard lock(m_mutex);
        // With 8 workers the bound is 32 waiting batches, or 8192 files; beyond it the caller
        // reads one batch itself before listing on.
        tooFar = m_waiting.size() > 4 * std::max<std::size_t>(m_workers.size(), 1);
    }
    if (tooFar)
        readOneWaiting();
}

const AttributeReadPool::Entry* AttributeReadPool::next(bool wait)
{
    while (!m_ended && !m_order.empty()) {
        Batch& front = *m_order.front();
        if (!front.submitted) {
            if (!wait)
                return nullptr;
            // A batch that is not full is sent off only when the caller insists on waiting;
            // otherwise it goes on filling.
            submit(front);
        }
        if (!front.done.load(std::memory_order_acquire)) {
            if (!wait)
                return nullptr;
            waitFor(front);
        }
        if (m_taken < front.entries.size()) {
            const Entry& entry = front.entries[m_taken++];
            // The failed entry itself is still handed out, with its error; the calls after it
            // return null.
            if (entry.error)
                m_ended = true;
            return &entry;
        }
        // Frees the batch, and with it the entry returned last.
        m_order.pop_front();
        m_taken = 0;
    }
    return nullptr;
}

void AttributeReadPool::submit(Batch& batch)
{
    batch.submitted = true;
    if (m_workers.empty()) {
        read(batch);
        batch.done.store(true, std::memory_order_release);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back(&batch);
    }
    m_workWaiting.notify_one();
}

void AttributeReadPool::startWorkers()
{
    m_workers.reserve(m_threads);
    try {
        for (unsigned i = 0; i < m_threads; ++i)
            m_workers.emplace_back(&AttributeReadPool::work, this);
    } catch (const std::system_error&) {
        // Fewer threads than asked for (or none, and the caller's thread
        // reads everything): slower, never wrong.
    }
}

void AttributeReadPool::work()
{
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_workWaiting.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping)
                return;
            batch = m_waiting.front();
            m_waiting.pop_front();
        }
        // Read without the lock, so that workers read side by side.
        read(*batch);
        {
            const std::lock_guard lock(m_mutex);
            // Although done is atomic, it is set under the lock: otherwise waitFor could test it,
            // miss the notification and then sleep on.
            batch->done.store(true, std::memory_order_release);
        }
        m_batchDone.notify_all();
    }
}

void AttributeReadPool::read(Batch& batch)
{
    // A failure in an earlier batch ends the sequence before this one.
    if (batch.number > m_firstFailed.load(std::memory_order_relaxed))
        return;
    for (Entry& entry : batch.entries) {
        try {
            entry.attributes = entry.file.Attributes();
        } catch (...) {
            entry.error = std::current_exception();
            std::uint64_t first = m_firstFailed.load(std::memory_order_relaxed);
            // Keeps the lowest failed number: if batch 7 fails and then batch 3, 3 replaces 7, and
            // a later failure in 5 changes nothing. A failed exchange reloads first, so the
            // comparison is made afresh.
            while (batch.number < first
                   && !m_firstFailed.compare_exchange_weak(first, batch.number, std::memory_order_relaxed)) {
            }
            return;
        }
    }
}

void AttributeReadPool::waitFor(const Batch& batch)
{
    while (!batch.done.load(std::memory_order_acquire)) {
        // The caller reads waiting batches, from the oldest on, rather than sit idle, and sleeps
        // only when none is left to take.
        if (readOneWaiting())
            continue;
        std::unique_lock lock(m_mutex);
        m_batchDone.wait(lock, [this, &batch] {
            return batch.done.load(std::memory_order_acquire) || !m_waiting.empty();
        });
    }
}

bool AttributeReadPool::readOneWaiting()
{
    Batch* batch = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        if (m_waiting.empty())
            return false;
        batch = m_waiting.front();
        m_waiting.pop_front();
    }
    read(*batch);
    {
        const std::lock_guard lock(m_mutex);
        batch->done.store(true, std::memory_order_release);
    }
    m_batchDone.notify_all();
    return true;
}

} // namespace nerika
