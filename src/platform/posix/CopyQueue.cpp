#include "platform/posix/CopyQueue.h"

#include <utility>

#include "platform/WorkerThreads.h"

namespace nerika::posix {

namespace {

// The workers start once this many files wait: fewer are copied in the
// copying thread, at the end or when a folder's step needs them.
constexpr std::size_t ThreadsFrom = 8;
// The copying thread goes on through the folders while fewer files and
// entries than this wait to be reported, and helps with the files when there
// are more.
constexpr std::size_t MostWaiting = 4096;
// A task copies at most this many files of one folder (making files in one
// folder is one at a time in the kernel, so a folder's files are best copied
// by one thread).
constexpr std::size_t StretchFiles = 128;

} // namespace

CopyQueue::CopyQueue(unsigned threads, const std::function<void()>& fileCopied, CopyReport* report)
    : m_threads(WorkerThreads::asked(threads))
    , m_fileCopied(fileCopied)
    , m_report(report)
    , m_executor(
          m_threads,
          [](Piece& piece, PieceDone& done, std::vector<Piece>&) {
              done.leftOut = std::move(piece.leftOut);
              done.step = std::move(piece.step);
              done.files.reserve(piece.files.size());
              for (FileToCopy& file : piece.files) {
                  try {
                      const Done outcome = file.task();
                      done.files.emplace_back(outcome, outcome.what == Done::Copied ? std::string()
                                                                                    : std::move(file.path));
                  } catch (...) {
                      // Nothing after the first failure is started.
                      done.failure = std::current_exception();
                      return false;
                  }
                  file.task = nullptr;
              }
              return true;
          },
          0, true)
{
}

CopyQueue::~CopyQueue()
{
    m_executor.stop();
}

void CopyQueue::addTask(Task task, std::string path, std::uint64_t folder)
{
    if (!m_gathered.files.empty() && (folder != m_gatheredFolder || m_gathered.files.size() == StretchFiles))
        handInGathered();
    m_gatheredFolder = folder;
    m_gathered.files.push_back(FileToCopy{std::move(task), std::move(path)});
    if (++m_filesHandedIn == ThreadsFrom)
        m_executor.allowWorkers();
    poll();
}

void CopyQueue::addLeftOut(std::string path)
{
    Piece piece;
    piece.leftOut = std::move(path);
    add(std::move(piece));
}

void CopyQueue::addStep(Step step)
{
    Piece piece;
    piece.step = std::move(step);
    add(std::move(piece));
}

void CopyQueue::add(Piece piece)
{
    handInGathered();
    ++m_unreported;
    m_executor.add(std::move(piece));
    poll();
}

void CopyQueue::handInGathered()
{
    if (m_gathered.files.empty())
        return;
    m_unreported += m_gathered.files.size();
    m_executor.add(std::move(m_gathered));
    m_gathered = Piece{};
}

void CopyQueue::poll()
{
    if (m_threads <= 1) {
        // One thread: everything in order, at once.
        finish();
        return;
    }
    report([this] {
        // Once a failure is known, what comes before it is waited for.
        return m_unreported >= MostWaiting || m_executor.endIsKnown();
    });
}

void CopyQueue::finish()
{
    handInGathered();
    report([] { return true; });
}

template <typename Wait>
void CopyQueue::report(Wait wait)
{
    if (m_failure)
        std::rethrow_exception(m_failure);
    while (m_executor.nextIsReady() || wait()) {
        PieceDone* done = m_executor.next();
        if (!done)
            return;
        try {
            reportPiece(*done);
        } catch (...) {
            m_failure = std::current_exception();
            // No task runs once the failure leaves the queue: the tasks use
            // what their caller holds.
            m_executor.stopAndWait();
            throw;
        }
    }
}

void CopyQueue::reportPiece(PieceDone& done)
{
    m_unreported -= done.files.size() + (done.step || !done.leftOut.empty() ? 1 : 0);
    for (auto& [outcome, path] : done.files) {
        if (outcome.what == Done::LeftOut) {
            if (m_report)
                m_report->leftOut.push_back(std::move(path));
            continue;
        }
        if (outcome.what == Done::CopiedWithoutSystem && m_report)
            m_report->withoutSystem.push_back({std::move(path), outcome.wouldBe});
        if (m_fileCopied)
            m_fileCopied();
    }
    if (done.failure)
        std::rethrow_exception(done.failure);
    if (done.step)
        done.step();
    else if (!done.leftOut.empty() && m_report)
        m_report->leftOut.push_back(std::move(done.leftOut));
}

} // namespace nerika::posix
