#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/File.h"

namespace nerika {

// Reads the attribute words of files on a pool of worker threads while the
// caller goes on listing folders, and hands the results back one by one in
// the order in which the files were added. The sequence ends after the first
// entry whose read failed: nothing after it is handed out (and reads after it
// may be skipped). Threads start only when a full batch of files is waiting,
// so a small collection reads everything in the caller's thread.
//
// One thread (the caller's) adds and takes; the workers only read.
class AttributeReadPool {
public:
    struct Entry {
        // Index of the file's folder in FolderList.
        std::int32_t folder = 0;
        File file;
        std::uint32_t attributes = 0;
        // Why the read failed; null when it succeeded.
        std::exception_ptr error;
    };

    // Files are handed to the workers in batches of this many.
    static constexpr std::size_t BatchSize = 256;

    // The number of threads that the machine runs at once, at most 16.
    static unsigned machineThreads() noexcept;

    // `threads` workers at most; 0 or 1 reads every file in the caller's thread.
    explicit AttributeReadPool(unsigned threads);
    ~AttributeReadPool();
    AttributeReadPool(const AttributeReadPool&) = delete;
    AttributeReadPool& operator=(const AttributeReadPool&) = delete;

    void add(std::int32_t folder, File file);

    // The next entry in order once its read is done. Without `wait`, null when
    // it is not done yet; with `wait`, null only when every entry added so far
    // has been handed out (or the sequence ended at a failure). The entry
    // stays valid until the next call.
    const Entry* next(bool wait);

private:
    struct Batch {
        std::vector<Entry> entries;
        std::uint64_t number = 0;
        bool submitted = false;
        std::atomic<bool> done{false};
    };

    void submit(Batch& batch);
    void startWorkers();
    void work();
    // Reads the batch's files in order, up to the first failure.
    void read(Batch& batch);
    // Waits until `batch` is read, reading waiting batches meanwhile.
    void waitFor(const Batch& batch);
    // Reads one waiting batch in the caller's thread; false when none waits.
    bool readOneWaiting();

    const unsigned m_threads;
    // Every batch not yet handed out, in order; the last may still be filling.
    std::deque<std::unique_ptr<Batch>> m_order;
    std::size_t m_taken = 0;
    std::uint64_t m_nextNumber = 0;
    bool m_ended = false;

    std::mutex m_mutex;
    std::condition_variable m_workWaiting;
    std::condition_variable m_batchDone;
    std::deque<Batch*> m_waiting;
    bool m_stopping = false;
    // Number of the first batch in which a read failed; later batches are not
    // needed any more.
    std::atomic<std::uint64_t> m_firstFailed;
    std::vector<std::thread> m_workers;
};

} // namespace nerika
