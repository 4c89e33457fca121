#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/File.h"

namespace nerika {

// The scan of a collection whose filter needs the attributes, on a pool of
// worker threads: the folders 0 to lastFolder of FolderList are listed and
// their files' attributes read in any order, and the results are handed back
// in the scan's order (folder by folder, within a folder in listing order).
// The sequence ends after the first entry that carries a failure, a listing
// or a read; nothing after it is handed out, and work after it may be left
// undone. Threads start only once there is more than one piece of work, so a
// small folder is scanned in the caller's thread alone.
//
// The caller's thread makes the scan and takes the results; `listFiles` runs
// on any of the threads.
class ParallelFolderScan {
public:
    struct Entry {
        // Index of the folder in FolderList.
        std::int32_t folder = 0;
        // Empty for the entry that stands for a folder that could not be listed.
        std::optional<File> file;
        std::uint32_t attributes = 0;
        // Why the listing or the read failed; null when it succeeded.
        std::exception_ptr error;
    };

    // The files of folder `folder` that the scan is to read, in order; throws
    // when the folder cannot be listed.
    using ListFiles = std::function<std::vector<File>(std::int32_t folder)>;

    // The reads of a folder are shared out in batches of this many files.
    static constexpr std::size_t BatchSize = 256;

    ParallelFolderScan(unsigned threads, std::int32_t lastFolder, ListFiles listFiles);
    ~ParallelFolderScan();
    ParallelFolderScan(const ParallelFolderScan&) = delete;
    ParallelFolderScan& operator=(const ParallelFolderScan&) = delete;

    // The next entry in the scan's order, once it is ready (the caller's
    // thread does waiting work meanwhile); null at the end. The entry stays
    // valid until the next call.
    const Entry* next();

private:
    struct Batch {
        std::int32_t folder = 0;
        std::vector<Entry> entries;
        bool done = false;
    };
    struct FolderSlot {
        bool listed = false;
        std::exception_ptr error;
        std::vector<std::unique_ptr<Batch>> batches;
    };

    // Runs one waiting piece of work, with the lock released while it works;
    // false when there is none.
    bool runOneJob(std::unique_lock<std::mutex>& lock);
    bool folderToListWaits() const;
    void listFolder(std::int32_t folder, std::unique_lock<std::mutex>& lock);
    void readBatch(Batch& batch);
    void work();
    void startWorkers();
    // Waits until `ready` holds, doing waiting work meanwhile; `awaited` is
    // the batch or folder slot whose work makes it hold.
    template <typename Ready>
    void waitUntil(const void* awaited, Ready ready);

    const unsigned m_threads;
    const std::int32_t m_lastFolder;
    const ListFiles m_listFiles;
    const std::unique_ptr<FolderSlot[]> m_folders;

    // The caller's place in the results.
    std::int32_t m_takeFolder = 0;
    std::size_t m_takeBatch = 0;
    std::size_t m_takeEntry = 0;
    bool m_ended = false;
    Entry m_listingFailure;

    std::mutex m_mutex;
    std::condition_variable m_workWaits;
    std::condition_variable m_awaitedDone;
    const void* m_awaited = nullptr;
    std::deque<Batch*> m_reads;
    std::int32_t m_nextToList = 0;
    std::int32_t m_takenUpTo = 0;
    bool m_stopping = false;
    // No folder after this one is needed: a failure lies in it or before it.
    std::atomic<std::int32_t> m_lastNeeded;
    std::vector<std::thread> m_workers;
};

} // namespace nerika
