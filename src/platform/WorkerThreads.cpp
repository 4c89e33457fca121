/*
 * Settles how many threads a pool may use and spreads a range of items over one. A stored or
 * requested count of 0 means that no number was chosen, and ofMachine then asks the system;
 * forEachStretch instead takes 0 as one thread. It queues its stretches on an OrderedExecutor and
 * drains that before returning.
 */
#include "platform/WorkerThreads.h"

#include "platform/OrderedExecutor.h"

#include <algorithm>
#include <atomic>

#if defined(__linux__)
#include <sched.h>
#endif
#include <system_error>
#include <thread>
#include <vector>

namespace nerika::WorkerThreads {

namespace {

std::atomic<unsigned> chosenDefault{0};

unsigned processors() noexcept
{
#if defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // Fails, for one, where the kernel's mask is larger than cpu_set_t; the general count below
    // then serves.
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
#endif
    return std::thread::hardware_concurrency();
}

} // namespace

unsigned ofMachine() noexcept
{
    const unsigned chosen = chosenDefault.load(std::memory_order_relaxed);
    if (chosen != 0)
        return std::min(chosen, Most);
    // hardware_concurrency may return 0 when the number is unknown; the clamp makes that 1.
    return std::clamp(processors(), 1u, Most);
}

void setDefault(unsigned threads) noexcept
{
    chosenDefault.store(threads, std::memory_order_relaxed);
}

unsigned asked(unsigned threads) noexcept
{
    return threads == 0 ? ofMachine() : std::min(threads, Most);
}

void forEachStretch(std::size_t count, std::size_t stretch, unsigned threads,
                    const std::function<void(std::size_t first, std::size_t end)>& work)
{
    // A step of 0 would never move the loop below forward.
    if (stretch == 0)
        return;
    struct Stretch {
        std::size_t first = 0;
        std::size_t end = 0;
    };
    struct Nothing {};
    OrderedExecutor<Stretch, Nothing> executor(threads == 0 ? 1u : threads,
                                               [&work](Stretch& task, Nothing&, std::vector<Stretch>&) {
                                                   work(task.first, task.end);
                                                   return true;
                                               });
    // A count of 10 with stretches of 4 gives [0, 4), [4, 8) and [8, 10); a count of 0 queues
    // nothing.
    for (std::size_t first = 0; first < count; first += stretch)
        executor.add(Stretch{first, std::min(count, first + stretch)});
    while (executor.next()) {
    }
}

} // namespace nerika::WorkerThreads
