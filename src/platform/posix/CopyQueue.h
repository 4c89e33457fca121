#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CopyReport.h"
#include "platform/OrderedExecutor.h"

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
// The files are copied in stretches of one folder's files handed in one after
// another, each stretch a task of an OrderedExecutor; the workers start only
// once enough files wait, so that a small copy runs in the copying thread
// alone; with one thread everything runs there, in order, at once. Every
// member is called from the copying thread.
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
    struct FileToCopy {
        Task task;
        std::string path;
    };
    // A piece of the sequence: files of one folder, an entry left out, or a step.
    struct Piece {
        std::vector<FileToCopy> files;
        std::string leftOut;
        Step step;
    };
    // What a piece gave: the outcome of each file copied (with its path where
    // the report names it), the failure after them, and the piece's entry
    // left out or step, for the copying thread.
    struct PieceDone {
        std::vector<std::pair<Done, std::string>> files;
        std::exception_ptr failure;
        std::string leftOut;
        Step step;
    };
    using Executor = OrderedExecutor<Piece, PieceDone>;

    void add(Piece piece);
    // Hands the files gathered so far to the executor.
    void handInGathered();
    // Reports what is done at the front, waiting for it while `wait` says so.
    template <typename Wait>
    void report(Wait wait);
    void reportPiece(PieceDone& done);

    const unsigned m_threads;
    const std::function<void()>& m_fileCopied;
    CopyReport* m_report;
    Executor m_executor;
    // The files of one folder handed in one after another, not yet handed on.
    Piece m_gathered;
    std::uint64_t m_gatheredFolder = 0;
    // Files handed in so far, and files and entries handed on and not yet reported.
    std::size_t m_filesHandedIn = 0;
    std::size_t m_unreported = 0;
    std::exception_ptr m_failure;
};

} // namespace nerika::posix
