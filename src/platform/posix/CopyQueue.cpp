#include "platform/posix/CopyQueue.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/WorkerThreads.h"

namespace nerika::posix {

namespace {

// The workers start once this many files wait: fewer are copied in the
// copying thread, at the end or when a folder's step needs them.
constexpr std::size_t ThreadsFrom = 8;
// The copying thread goes on through the folders while fewer items than this
// wait to be reported, and helps with the files when there are more.
constexpr std::size_t MostWaiting = 4096;
constexpr std::uint64_t NoFailure = std::numeric_limits<std::uint64_t>::max();

} // namespace

CopyQueue::CopyQueue(unsigned threads, const std::function<void()>& fileCopied, CopyReport* report)
    : m_threads(WorkerThreads::asked(threads))
    , m_fileCopied(fileCopied)
    , m_report(report)
    , m_firstFailure(NoFailure)
{
}

CopyQueue::~CopyQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workWaits.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void CopyQueue::addTask(Task task, std::string path, std::uint64_t folder)
{
    Item item;
    item.task = std::move(task);
    item.path = std::move(path);
    item.folder = folder;
    add(std::move(item));
}

void CopyQueue::addLeftOut(std::string path)
{
    Item item;
    item.path = std::move(path);
    item.state = State::Done;
    item.done = Done::LeftOut;
    add(std::move(item));
}

void CopyQueue::addStep(Step step)
{
    Item item;
    item.step = std::move(step);
    add(std::move(item));
}

void CopyQueue::add(Item item)
{
    const bool task = static_cast<bool>(item.task);
    bool start = false;
    {
        const std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
        if (task) {
            const std::uint64_t index = m_front + m_items.size() - 1;
            const std::uint64_t folder = m_items.back().folder;
            if (m_groups.empty() || m_groups.back().folder != folder)
                m_groups.push_back(Group{folder, {}, 0});
            m_groups.back().waiting.push_back(index);
            ++m_waitingTasks;
            start = m_threads > 1 && m_workers.empty() && m_waitingTasks >= ThreadsFrom;
        }
    }
    if (start)
        startWorkers();
    else if (task && !m_workers.empty())
        m_workWaits.notify_one();
    poll();
}

void CopyQueue::poll()
{
    retire(false);
}

void CopyQueue::finish()
{
    retire(true);
}

void CopyQueue::startWorkers()
{
    // The copying thread is one of the threads: it goes on through the
    // folders and helps whenever it has to wait.
    for (unsigned i = 1; i < m_threads; ++i)
        m_workers.emplace_back(&CopyQueue::work, this);
    m_workWaits.notify_all();
}

void CopyQueue::work()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        std::uint64_t index = 0;
        if (Item* item = takeTask(index))
            runTask(*item, index, lock);
        else
            m_workWaits.wait(lock, [this] { return m_stopping || m_waitingTasks > 0; });
    }
}

bool CopyQueue::busy(std::uint64_t folder) const noexcept
{
    return std::any_of(m_runningIn.begin(), m_runningIn.end(),
                       [folder](const auto& running) { return running.first == folder; });
}

CopyQueue::Item* CopyQueue::takeTask(std::uint64_t& index)
{
    while (!m_groups.empty()) {
        // At most one group per running task is passed over.
        std::size_t chosen = 0;
        while (chosen < m_groups.size() && busy(m_groups[chosen].folder))
            ++chosen;
        if (chosen == m_groups.size())
            chosen = 0;
        Group& group = m_groups[chosen];
        index = group.waiting[group.next++];
        --m_waitingTasks;
        if (group.next == group.waiting.size()) {
            m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(chosen));
        } else if (group.next >= 1024 && 2 * group.next >= group.waiting.size()) {
            // A folder of very many files keeps only what waits.
            group.waiting.erase(group.waiting.begin(), group.waiting.begin() + static_cast<std::ptrdiff_t>(group.next));
            group.next = 0;
        }
        Item& item = m_items[static_cast<std::size_t>(index - m_front)];
        if (index > m_firstFailure) {
            // Nothing after the first failure is started.
            item.state = State::Skipped;
            continue;
        }
        item.state = State::Running;
        const auto running = std::find_if(m_runningIn.begin(), m_runningIn.end(),
                                          [&item](const auto& entry) { return entry.first == item.folder; });
        if (running == m_runningIn.end())
            m_runningIn.emplace_back(item.folder, 1u);
        else
            ++running->second;
        return &item;
    }
    return nullptr;
}

void CopyQueue::runTask(Item& item, std::uint64_t index, std::unique_lock<std::mutex>& lock)
{
    Task task = std::move(item.task);
    lock.unlock();
    Done done = Done::Copied;
    std::exception_ptr error;
    try {
        done = task();
    } catch (...) {
        error = std::current_exception();
    }
    task = nullptr;
    lock.lock();
    // The item stays where it is until it is reported, which it is not before
    // it is done.
    item.done = done;
    item.error = error;
    item.state = State::Done;
    const auto running = std::find_if(m_runningIn.begin(), m_runningIn.end(),
                                      [&item](const auto& entry) { return entry.first == item.folder; });
    if (--running->second == 0)
        m_runningIn.erase(running);
    if (error)
        m_firstFailure = std::min(m_firstFailure, index);
    m_doneWaits.notify_one();
}

void CopyQueue::retire(bool all)
{
    std::unique_lock lock(m_mutex);
    if (m_failure)
        std::rethrow_exception(m_failure);
    for (;;) {
        if (m_items.empty())
            return;
        Item& front = m_items.front();
        if (front.state == State::Done || (front.state == State::Waiting && !front.task)) {
            if (front.error) {
                m_failure = front.error;
                m_firstFailure = std::min(m_firstFailure, m_front);
                std::rethrow_exception(m_failure);
            }
            Item item = std::move(front);
            m_items.pop_front();
            ++m_front;
            lock.unlock();
            try {
                if (item.step)
                    item.step();
                else if (item.done.what == Done::LeftOut) {
                    if (m_report)
                        m_report->leftOut.push_back(std::move(item.path));
                } else {
                    if (item.done.what == Done::CopiedWithoutSystem && m_report)
                        m_report->withoutSystem.push_back({std::move(item.path), item.done.wouldBe});
                    if (m_fileCopied)
                        m_fileCopied();
                }
            } catch (...) {
                lock.lock();
                m_failure = std::current_exception();
                m_firstFailure = std::min(m_firstFailure, m_front - 1);
                throw;
            }
            lock.lock();
            continue;
        }
        // The front is a file that is being copied or waits to be.
        const bool forced = all || m_threads <= 1 || m_firstFailure != NoFailure;
        if (!forced && m_items.size() < MostWaiting)
            return;
        std::uint64_t index = 0;
        if (Item* item = takeTask(index))
            runTask(*item, index, lock);
        else
            m_doneWaits.wait(lock);
    }
}

} // namespace nerika::posix
