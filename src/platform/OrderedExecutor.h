#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/WorkerThreads.h"

namespace nerika {

// Runs tasks on a few worker threads and hands what each task made to one
// thread, the one that calls next(), in the order of the tasks: the tasks
// added, in the order added, each one followed at once by the tasks it led to
// (depth first), as a loop on one thread would meet them. A task is a stretch
// of work - a folder, a few hundred files - and fills its own Output, so that
// the threads meet only once a task, never once an item.
//
// The workers run ahead of the outputs taken by a bounded number of tasks, so
// that the memory held stays small and an abandoned run has done little that
// nobody was told of. The first task in order that fails (throws, or says
// that nothing after it is wanted) ends the sequence: its outcome is the last
// handed out, and no task is begun once the end is known. The calling thread
// is one of the threads: while it waits it runs a task that nobody has begun.
// With one thread, or when threads cannot be started, it runs each task when
// its output is asked for, in order, and no thread is started.
//
// Every member is called from one thread; `run` is called on any.
template <typename Task, typename Output>
class OrderedExecutor {
public:
    // Runs one task: fills `output` (made fresh for it) and appends to `then`
    // the tasks that follow it, in their order. Returns false when nothing
    // after this task's output is wanted. Anything it throws is thrown by
    // next() in the task's place, and ends the sequence.
    using Run = std::function<bool(Task& task, Output& output, std::vector<Task>& then)>;

    // The weight of an output, beyond the 1 that every output weighs.
    using Weight = std::function<std::size_t(const Output& output)>;

    // `threads`, the calling one among them: 0 for as many as the machine
    // runs at once (at most 16), 1 for the calling thread alone. `ahead`: how
    // much the finished outputs that wait to be taken may weigh together (0:
    // four outputs per thread), each output 1 and what `weight` adds. The
    // workers start once two tasks wait, and not before allowWorkers() when
    // `heldBack`.
    OrderedExecutor(unsigned threads, Run run, std::size_t ahead = 0, bool heldBack = false, Weight weight = {})
        : m_threads(threads == 0 ? WorkerThreads::ofMachine() : threads)
        , m_ahead(ahead != 0 ? ahead : 4 * static_cast<std::size_t>(m_threads) + 4)
        , m_run(std::move(run))
        , m_weight(std::move(weight))
        , m_inline(m_threads <= 1)
        , m_heldBack(heldBack)
    {
    }

    ~OrderedExecutor()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_workWaits.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
    }

    OrderedExecutor(const OrderedExecutor&) = delete;
    OrderedExecutor& operator=(const OrderedExecutor&) = delete;

    // Appends a task to the end of the sequence.
    void add(Task task)
    {
        auto node = std::make_shared<Node>(std::move(task));
        {
            const std::lock_guard lock(m_mutex);
            node->place.push_back(m_added++);
            if (!m_inline)
                pushWaiting(node);
            m_order.push_back(std::move(node));
        }
        wakeWorkers(1);
    }

    // Lets held-back workers start (once two tasks wait).
    void allowWorkers()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_heldBack)
                return;
            m_heldBack = false;
        }
        wakeWorkers(1);
    }

    // Whether next() would hand out an output, or the end, without waiting
    // for a task or running one.
    bool nextIsReady()
    {
        if (m_ended)
            return true;
        const std::lock_guard lock(m_mutex);
        return m_order.empty() || m_order.front()->state == State::Done;
    }

    // Whether a task has ended the sequence (failed, or wanted nothing after
    // it), so that the outputs before it are all that is left to take.
    bool endIsKnown()
    {
        const std::lock_guard lock(m_mutex);
        return m_ending;
    }

    // The output of the next task in order once it is done (the calling
    // thread runs it itself when no worker has begun it); null at the end:
    // every task handed out, the sequence ended, or stop() asked for and the
    // next task not begun. Throws what the task threw. The output stays valid
    // until the next call.
    Output* next()
    {
        if (m_delivered) {
            // A worker may still hold the node in its list of tasks to begin.
            m_delivered->output = Output{};
            m_delivered.reset();
        }
        if (m_ended)
            return nullptr;
        std::unique_lock lock(m_mutex);
        if (m_order.empty())
            return nullptr;
        Node* node = m_order.front().get();
        while (node->state != State::Done) {
            if (node->state == State::Waiting) {
                if (m_stopping)
                    break;
                runNode(*node, lock);
                break;
            }
            if (helpWith(lock))
                continue;
            m_awaited = node;
            m_awaitedDone.wait(lock);
            m_awaited = nullptr;
        }
        if (node->state != State::Done) {
            m_ended = true;
            return nullptr;
        }
        m_delivered = std::move(m_order.front());
        m_order.pop_front();
        // A worker that waits for room to run ahead has it now.
        const bool wasFull = m_doneAhead >= m_ahead;
        m_doneAhead -= node->weight;
        const bool freed = wasFull && m_doneAhead < m_ahead && m_workersWaiting > 0;
        // What the task led to comes next, before the tasks after it.
        for (auto child = node->then.rbegin(); child != node->then.rend(); ++child)
            m_order.push_front(std::move(*child));
        node->then.clear();
        lock.unlock();
        if (freed)
            m_workWaits.notify_one();
        if (node->error) {
            m_ended = true;
            std::rethrow_exception(node->error);
        }
        if (node->ends)
            m_ended = true;
        return &node->output;
    }

    // Begins no further task (the ones running are finished); the outputs
    // done before are still handed out.
    void stop() noexcept
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_workWaits.notify_all();
    }

    // stop(), and returns once no task runs any more.
    void stopAndWait() noexcept
    {
        stop();
        for (std::thread& worker : m_workers)
            worker.join();
        m_workers.clear();
    }

private:
    enum class State : std::uint8_t { Waiting, Running, Done };

    struct Node {
        explicit Node(Task t)
            : task(std::move(t))
        {
        }
        Task task;
        // Where the task stands in the order: the places of the tasks that
        // led to it and its own, compared as words are.
        std::vector<std::uint32_t> place;
        Output output{};
        std::vector<std::shared_ptr<Node>> then;
        std::exception_ptr error;
        std::size_t weight = 1;
        bool ends = false;
        State state = State::Waiting;
    };

    // Runs `node` with the lock released; on return the node is done and what
    // it led to waits for the workers.
    void runNode(Node& node, std::unique_lock<std::mutex>& lock)
    {
        node.state = State::Running;
        lock.unlock();
        std::vector<Task> then;
        try {
            node.ends = !m_run(node.task, node.output, then);
        } catch (...) {
            node.error = std::current_exception();
            node.ends = true;
            then.clear();
        }
        if (node.ends)
            then.clear();
        if (m_weight)
            node.weight += m_weight(node.output);
        std::vector<std::shared_ptr<Node>> children;
        children.reserve(then.size());
        for (Task& task : then) {
            children.push_back(std::make_shared<Node>(std::move(task)));
            children.back()->place.reserve(node.place.size() + 1);
            children.back()->place = node.place;
            children.back()->place.push_back(static_cast<std::uint32_t>(children.size() - 1));
        }
        lock.lock();
        node.state = State::Done;
        m_doneAhead += node.weight;
        if (node.ends)
            // Nothing more is begun; what comes before this task in order is
            // run by the thread that takes the outputs.
            m_ending = true;
        if (!m_inline) {
            for (const std::shared_ptr<Node>& child : children)
                pushWaiting(child);
        }
        node.then = std::move(children);
        const std::size_t added = node.then.size();
        if (m_awaited == &node)
            m_awaitedDone.notify_one();
        lock.unlock();
        wakeWorkers(added);
        lock.lock();
    }

    // The tasks waiting to be begun are a heap, the nearest in order on top.
    static bool later(const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b)
    {
        return b->place < a->place;
    }

    void pushWaiting(std::shared_ptr<Node> node)
    {
        m_waiting.push_back(std::move(node));
        std::push_heap(m_waiting.begin(), m_waiting.end(), later);
    }

    std::shared_ptr<Node> popWaiting()
    {
        std::pop_heap(m_waiting.begin(), m_waiting.end(), later);
        std::shared_ptr<Node> node = std::move(m_waiting.back());
        m_waiting.pop_back();
        return node;
    }

    // Runs a task that nobody has begun, the nearest in order first; false
    // when there is none (or the end is known).
    bool helpWith(std::unique_lock<std::mutex>& lock)
    {
        while (!m_waiting.empty() && !m_stopping && !m_ending && m_doneAhead < m_ahead) {
            const std::shared_ptr<Node> node = popWaiting();
            if (node->state == State::Waiting) {
                runNode(*node, lock);
                return true;
            }
        }
        return false;
    }

    // Starts the workers once there is more than one task to share, and wakes
    // as many waiting workers as there are new tasks.
    void wakeWorkers(std::size_t added)
    {
        if (added == 0)
            return;
        bool start = false;
        std::size_t wake = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (m_inline)
                return;
            if (!m_started && !m_heldBack && m_waiting.size() > 1) {
                m_started = true;
                start = true;
            }
            wake = std::min<std::size_t>(added, m_workersWaiting);
        }
        if (start) {
            startWorkers();
            return;
        }
        for (std::size_t i = 0; i < wake; ++i)
            m_workWaits.notify_one();
    }

    void startWorkers()
    {
        try {
            // The calling thread is the last of them.
            for (unsigned i = 1; i < m_threads; ++i)
                m_workers.emplace_back(&OrderedExecutor::work, this);
        } catch (const std::system_error&) {
            // Fewer threads than asked for: slower, never different.
        }
        if (m_workers.empty()) {
            // None: the calling thread runs every task.
            const std::lock_guard lock(m_mutex);
            m_inline = true;
            m_waiting.clear();
        }
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_stopping || m_ending)
                return;
            if (m_waiting.empty() || m_doneAhead >= m_ahead) {
                ++m_workersWaiting;
                m_workWaits.wait(lock);
                --m_workersWaiting;
                continue;
            }
            const std::shared_ptr<Node> node = popWaiting();
            // The taking thread may have run it already.
            if (node->state == State::Waiting)
                runNode(*node, lock);
        }
    }

    const unsigned m_threads;
    const std::size_t m_ahead;
    const Run m_run;
    const Weight m_weight;

    std::mutex m_mutex;
    std::condition_variable m_workWaits;
    std::condition_variable m_awaitedDone;
    // Every task not yet handed out, in order; a task owns what it led to
    // until it is handed out.
    std::deque<std::shared_ptr<Node>> m_order;
    // The tasks that nobody has begun, a heap with the nearest in order on
    // top; none when the calling thread runs every task.
    std::vector<std::shared_ptr<Node>> m_waiting;
    std::uint32_t m_added = 0;
    const Node* m_awaited = nullptr;
    std::size_t m_doneAhead = 0;
    unsigned m_workersWaiting = 0;
    bool m_inline;
    bool m_heldBack;
    bool m_started = false;
    bool m_stopping = false;
    bool m_ending = false;
    std::vector<std::thread> m_workers;

    // Only the taking thread uses these.
    std::shared_ptr<Node> m_delivered;
    bool m_ended = false;
};

} // namespace nerika
