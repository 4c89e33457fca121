#include "platform/WorkerThreads.h"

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
    const std::size_t stretches = stretch == 0 ? 0 : (count + stretch - 1) / stretch;
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
        for (;;) {
            const std::size_t at = next.fetch_add(1);
            if (at >= stretches)
                return;
            work(at * stretch, std::min(count, (at + 1) * stretch));
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t t = 1; t < std::min<std::size_t>(threads, stretches); ++t)
            helpers.emplace_back(take);
    } catch (const std::system_error&) {
        // Fewer threads: the same work, done more slowly.
    }
    take();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace nerika::WorkerThreads
