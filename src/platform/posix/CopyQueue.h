#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/CopyReport.h"

namespace nerika::posix {

// The files of a tree copy, copied on worker threads while the copying thread
// goes on through the folders. The copying thread hands in, in the order of a
// copy in one thread, the files to copy (tasks, run on any thread), the
// entries it leaves out, and the steps that must wait for everything before
// them (a folder's rights and times, set once its content is written; run on
// the copying thread). What the copy reports - each file copied, each entry
// left out - reaches the copying thread in that same order, and the first
// failure in that order is the one that ends the copy: nothing after it is
// reported or started, and what runs meanwhile is waited for.
//
// Threads start only once enough files wait, so that a small copy runs in the
// copying thread alone; with one thread everything runs there, in order, at
// once. The threads spread over the folders: a thread takes the files of a
// folder in which no other thread works where there is one, as making files
// in one folder is one at a time in the kernel. Every member is called from
// the copying thread.
class CopyQueue {
public:
    // What a task found.
    struct Done {
        enum What : std::uint8_t {
            Copied,
            // The entry was no regular file any more when it was opened.
            LeftOut,
            // Copied, without the system attribute, which would have made
            // the copy `wouldBe`.
            CopiedWithoutSystem,
        };
        Done(What outcome = Copied, CopyReport::Special special = {}) noexcept
            : what(outcome)
            , wouldBe(special)
        {
        }
        What what;
        CopyReport::Special wouldBe;
    };
    using Task = std::function<Done()>;
    using Step = std::function<void()>;

    // `threads`: 0 for as many as the machine runs at once (at most 16), 1
    // for the copying thread alone.
    // `fileCopied` (may be empty) is called once per file copied, `report`
    // (may be null) receives the paths left out and those copied without
    // their system attribute.
    CopyQueue(unsigned threads, const std::function<void()>& fileCopied, CopyReport* report);
    // Stops the workers after the tasks they are running.
    ~CopyQueue();
    CopyQueue(const CopyQueue&) = delete;
    CopyQueue& operator=(const CopyQueue&) = delete;

    // A file to copy into the folder numbered `folder`; `path` is what a
    // LeftOut or CopiedWithoutSystem outcome reports. Reports what is done and throws the first
    // failure (see poll).
    void addTask(Task task, std::string path, std::uint64_t folder);
    void addLeftOut(std::string path);
    void addStep(Step step);

    // Reports what is done at the front; once a failure is known, waits for
    // what comes before it and throws the first one.
    void poll();
    // Runs and reports everything handed in; throws the first failure.
    void finish();

private:
    enum class State : std::uint8_t { Waiting, Running, Done, Skipped };
    struct Item {
        Task task;
        Step step;
        std::string path;
        std::uint64_t folder = 0;
        State state = State::Waiting;
        Done done = Done::Copied;
        std::exception_ptr error;
    };

    // The tasks handed in one after another for one folder, not yet started.
    struct Group {
        std::uint64_t folder = 0;
        std::vector<std::uint64_t> waiting;
        std::size_t next = 0;
    };

    void add(Item item);
    bool busy(std::uint64_t folder) const noexcept;
    void startWorkers();
    void work();
    // A waiting task, marked as running, and its index: the first of the
    // first folder in which no task runs, else the first of all; null when
    // there is none. With the lock held.
    Item* takeTask(std::uint64_t& index);
    void runTask(Item& item, std::uint64_t index, std::unique_lock<std::mutex>& lock);
    // Reports the front while it is done; `all`: until nothing is left.
    void retire(bool all);

    const unsigned m_threads;
    const std::function<void()>& m_fileCopied;
    CopyReport* m_report;

    std::mutex m_mutex;
    std::condition_variable m_workWaits;
    std::condition_variable m_doneWaits;
    // Items not yet reported; m_front is the index of the first.
    std::deque<Item> m_items;
    std::uint64_t m_front = 0;
    std::deque<Group> m_groups;
    std::size_t m_waitingTasks = 0;
    // The folders in which tasks run, with how many.
    std::vector<std::pair<std::uint64_t, unsigned>> m_runningIn;
    // The index of the first task known to have failed; none: the maximum.
    std::uint64_t m_firstFailure;
    std::exception_ptr m_failure;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace nerika::posix
