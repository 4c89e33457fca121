#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "attribute_change/AttributeChange.h"
#include "file_selection/PathArrayView.h"
#include "platform/Failure.h"
#include "platform/OrderedExecutor.h"

namespace nerika {

class ChangeRecorder;

// Changes the attributes of every file of a list with ChangeFileAttributes on
// a pool of worker threads, and hands the outcomes back in the order of the
// list. Each file is changed exactly as one call of ChangeFileAttributes
// changes it, whichever thread does it; two paths of one file (hard links)
// are changed one after the other, as the per-file change holds the file
// locked while it reads and writes it.
//
// The workers run ahead of the outcomes taken by at most a bounded number of
// batches, so that an abandoned pool leaves few files changed that nobody was
// told of, and the memory of the outcomes stays small whatever the list's
// length. When the pool goes, no file is begun any more; files in hand are
// finished.
//
// With a recorder, every file's state is read, noted by the recorder and only
// then changed from that same read, a small group of files at a time; when
// the recorder fails, no file of its group nor any later one is changed, and
// the outcome of the first of them throws the recorder's error.
//
// One thread (the caller's) takes the outcomes. When no worker could be
// started, or the list is short, the caller's thread changes the files when
// their outcomes are asked for; with one thread one at a time, as a plain
// loop would, or with a recorder a group at a time (so that the group's
// lines are written together).
class ChangePool {
public:
    struct Outcome {
        bool changed = false;
        // Whether the change wrote anything: false for a file already as asked.
        bool written = false;
        // Why the change failed; empty when it went through.
        Failure failure;
        // Anything else that the change let through, for the caller's thread.
        std::exception_ptr error;
    };

    // Files are handed to the workers in batches of this many.
    static constexpr std::size_t BatchSize = 64;
    // With a recorder, the files of a batch are opened, noted and changed in
    // groups of this many (each held open until its group is changed).
    static constexpr std::size_t RecordGroup = 16;

    // `threads` workers at most (0: as many as the machine runs at once, at
    // most 16; 1: every file in the caller's thread). A list of at most two
    // batches is changed in the caller's thread.
    ChangePool(PathArrayView targets, const AttributeChange& change, unsigned threads,
               ChangeRecorder* recorder = nullptr);
    ~ChangePool();
    ChangePool(const ChangePool&) = delete;
    ChangePool& operator=(const ChangePool&) = delete;

    // The outcome of target `n`, once its change is done. `n` goes up by one
    // from 0 with every call; the outcome stays valid until the next call.
    const Outcome& outcome(std::size_t n);

    // Begins no further file (any thread): the files in hand are finished,
    // and every later outcome of a file not begun is unchanged, without a
    // failure.
    void stop() noexcept;

private:
    // Targets [first, first + count).
    struct Batch {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    using Executor = OrderedExecutor<Batch, std::vector<Outcome>>;

    // Hands the executor the batches up to a bounded distance past `taken`.
    void addBatchesBeyond(std::size_t taken);
    // Changes the files of `batch` into `outcomes`.
    void change(const Batch& batch, std::vector<Outcome>& outcomes);
    // Changes `outcomes.size()` files from target `first` on, noting each
    // one's state with the recorder first.
    void changeRecorded(std::size_t first, std::span<Outcome> outcomes);
    // The recorder's failure, once there is one.
    std::exception_ptr recordFailure();

    const PathArrayView m_targets;
    const AttributeChange m_change;
    ChangeRecorder* const m_recorder;
    // Files a batch: BatchSize on workers, one in the caller's thread alone.
    std::size_t m_batchSize = BatchSize;
    std::size_t m_batchCount = 0;
    std::size_t m_batchesAdded = 0;
    std::size_t m_batchesAhead = 0;

    // The outcomes of the batch being taken, and its first target.
    const std::vector<Outcome>* m_taking = nullptr;
    std::size_t m_takingFirst = 0;
    // The outcome of a file that was not begun.
    Outcome m_notBegun;

    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_recordFailed{false};
    std::mutex m_failureMutex;
    // Set (under m_failureMutex) before m_recordFailed.
    std::exception_ptr m_recordFailure;
    std::unique_ptr<Executor> m_executor;
};

} // namespace nerika
