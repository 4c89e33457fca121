#include "platform/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace nerika::WorkerThreads {

unsigned ofMachine() noexcept
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, Most);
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
