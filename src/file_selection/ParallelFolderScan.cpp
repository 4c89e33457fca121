/*
 * Lists folders and reads file attributes as small jobs shared between the thread that calls
 * next() and a pool of workers. Listing a folder fills its slot with batches and queues them;
 * reading a batch fills in its attributes and marks it done. next() walks slots and batches in
 * order, running jobs itself until the one it needs is ready. One mutex guards the queue, the
 * counters and the listed and done flags, while a failure lowers the last folder still worth
 * working on.
 */
#include "file_selection/ParallelFolderScan.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "platform/WorkerThreads.h"

namespace nerika {

namespace {

// Lowers `value` to `candidate` when that is smaller.
void lowerTo(std::atomic<std::int32_t>& value, std::int32_t candidate)
{
    std::int32_t current = value.load(std::memory_order_relaxed);
    // A failed exchange reloads `current`, so the loop ends once another thread has stored
    // something as low: with 7 stored and 5 offered, a concurrent 3 stays.
    while (candidate < current && !value.compare_exchange_weak(current, candidate, std::memory_order_relaxed)) {
    }
}

} // namespace

ParallelFolderScan::ParallelFolderScan(unsigned threads, std::int32_t lastFolder, ListFiles listFiles)
    : m_threads(std::min(threads, WorkerThreads::Most))
    , m_lastFolder(lastFolder)
    , m_listFiles(std::move(listFiles))
    , m_folders(std::make_unique<FolderSlot[]>(static_cast<std::size_t>(std::max(lastFolder, 0)) + 1))
    , m_lastNeeded(lastFolder)
{
}

ParallelFolderScan::~ParallelFolderScan()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, so a worker between its check of the flag and its wait can't miss
        // the wake-up. A job already running is finished before its thread is joined.
        m_stopping = true;
    }
    m_workWaits.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

const ParallelFolderScan::Entry* ParallelFolderScan::next()
{
    while (!m_ended && m_takeFolder <= m_lastFolder) {
        FolderSlot& slot = m_folders[static_cast<std::size_t>(m_takeFolder)];
        // Once `listed` has been seen under the lock, the slot's vector is touched by the caller's
        // thread alone, so the code below reads it unlocked.
        waitUntil(&slot, [&slot] { return slot.listed; });
        if (slot.error) {
            m_ended = true;
            m_listingFailure = Entry{m_takeFolder, std::nullopt, 0, slot.error};
            return &m_listingFailure;
        }
        if (m_takeBatch < slot.batches.size()) {
            Batch& batch = *slot.batches[m_takeBatch];
            waitUntil(&batch, [&batch] { return batch.done; });
            if (m_takeEntry < batch.entries.size()) {
                const Entry& entry = batch.entries[m_takeEntry++];
                m_ended = entry.error != nullptr;
                return &entry;
            }
            // Freed on the call after the batch's last entry went out, which keeps that pointer
            // valid until then.
            slot.batches[m_takeBatch].reset();
            ++m_takeBatch;
            m_takeEntry = 0;
            continue;
        }
        slot.batches.clear();
        ++m_takeFolder;
        m_takeBatch = 0;
        {
            const std::lock_guard lock(m_mutex);
            m_takenUpTo = m_takeFolder;
        }
        // One more folder may be listed ahead now.
        m_workWaits.notify_one();
    }
    return nullptr;
}

template <typename Ready>
void ParallelFolderScan::waitUntil(const void* awaited, Ready ready)
{
    std::unique_lock lock(m_mutex);
    while (!ready()) {
        if (runOneJob(lock))
            continue;
        if (m_workers.empty())
            throw std::logic_error("the folder scan waits for work that nobody does");
        // Woken only by the work that it waits for.
        m_awaited = awaited;
        m_awaitedDone.wait(lock);
        m_awaited = nullptr;
    }
}

bool ParallelFolderScan::folderToListWaits() const
{
    // Listing runs ahead of the results by a bounded number of folders.
    const std::int32_t ahead = static_cast<std::int32_t>(4 * m_threads + 4);
    // With 2 threads `ahead` is 12: while folder 0 is being taken, folders 0 to 11 may be listed.
    return m_nextToList <= m_lastFolder && m_nextToList <= m_lastNeeded.load(std::memory_order_relaxed)
        && m_nextToList - m_takenUpTo < ahead;
}

bool ParallelFolderScan::runOneJob(std::unique_lock<std::mutex>& lock)
{
    if (m_workers.empty() && m_threads > 1) {
        // A lone folder of 200 files is one listing, then one batch, and starts no thread; 300
        // files make two batches (256 and 44), and the pool starts.
        const std::size_t jobs = m_reads.size() + (folderToListWaits() ? 1 : 0)
            + (m_nextToList < m_lastFolder ? 1 : 0);
        if (jobs > 1)
            startWorkers();
    }
    if (!m_reads.empty()) {
        Batch* batch = m_reads.front();
        m_reads.pop_front();
        lock.unlock();
        readBatch(*batch);
        lock.lock();
        batch->done = true;
        if (m_awaited == batch)
            m_awaitedDone.notify_one();
        return true;
    }
    if (folderToListWaits()) {
        // The number is taken before listFolder() releases the lock, so no folder is listed twice.
        listFolder(m_nextToList++, lock);
        return true;
    }
    return false;
}

void ParallelFolderScan::listFolder(std::int32_t folder, std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    std::exception_ptr error;
    std::vector<std::unique_ptr<Batch>> batches;
    try {
        std::vector<File> files = m_listFiles(folder);
        for (std::size_t at = 0; at < files.size(); at += BatchSize) {
            auto batch = std::make_unique<Batch>();
            batch->folder = folder;
            const std::size_t end = std::min(files.size(), at + BatchSize);
            batch->entries.reserve(end - at);
            for (std::size_t i = at; i < end; ++i)
                batch->entries.push_back(Entry{folder, std::move(files[i]), 0, nullptr});
            batches.push_back(std::move(batch));
        }
    } catch (...) {
        error = std::current_exception();
        batches.clear();
        lowerTo(m_lastNeeded, folder);
    }
    lock.lock();
    FolderSlot& slot = m_folders[static_cast<std::size_t>(folder)];
    slot.error = error;
    // The queue holds plain pointers: moving the vector into the slot leaves the batches where
    // they are, and next() frees one only after it is done.
    for (const std::unique_ptr<Batch>& batch : batches)
        m_reads.push_back(batch.get());
    slot.batches = std::move(batches);
    slot.listed = true;
    if (m_reads.size() > 1)
        m_workWaits.notify_all();
    else if (!m_reads.empty())
        m_workWaits.notify_one();
    if (m_awaited == &slot)
        m_awaitedDone.notify_one();
}

// A batch skipped or broken off here is still marked done by runOneJob(). next() stops at the
// failed entry, so attributes left at 0 behind it are not handed out.
void ParallelFolderScan::readBatch(Batch& batch)
{
    // Nothing after an earlier failure is handed out.
    if (batch.folder > m_lastNeeded.load(std::memory_order_relaxed))
        return;
    for (Entry& entry : batch.entries) {
        try {
            entry.attributes = entry.file->Attributes();
        } catch (...) {
            entry.error = std::current_exception();
            lowerTo(m_lastNeeded, batch.folder);
            return;
        }
    }
}

void ParallelFolderScan::startWorkers()
{
    // Runs with the lock held, so new workers block in work() until the caller releases it.
    m_workers.reserve(m_threads);
    try {
        for (unsigned i = 0; i < m_threads; ++i)
            m_workers.emplace_back(&ParallelFolderScan::work, this);
    } catch (const std::system_error&) {
        // Fewer threads than asked for, or none and the caller's thread does
        // everything: slower, never wrong.
    }
}

void ParallelFolderScan::work()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!runOneJob(lock))
            m_workWaits.wait(lock);
    }
}

} // namespace nerika
