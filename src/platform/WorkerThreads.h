#pragma once

#include <cstddef>
#include <functional>

namespace nerika::WorkerThreads {

// The most threads that any of the program's pools runs.
inline constexpr unsigned Most = 16;

// The number of threads that the machine runs at once for this process, at
// most Most: on Linux the processors of its affinity mask (taskset, cgroup
// cpusets), elsewhere the machine's; the number setDefault() chose instead.
unsigned ofMachine() noexcept;

// The threads a process may use as the command line asks for them: 0 for
// ofMachine(), anything else as asked (at most Most). Set once, before any
// pool starts; asked(0) gives it from then on.
void setDefault(unsigned threads) noexcept;

// A pool's thread count as callers ask for it: 0 for ofMachine(), anything
// else at most Most.
unsigned asked(unsigned threads) noexcept;

// Calls work(first, end) for the consecutive stretches of [0, count), each
// `stretch` items long (the last may be shorter), on up to `threads` threads,
// the calling one among them; returns when every stretch is done. Where
// threads cannot be started, fewer do the same work. `work` must not throw.
void forEachStretch(std::size_t count, std::size_t stretch, unsigned threads,
                    const std::function<void(std::size_t first, std::size_t end)>& work);

} // namespace nerika::WorkerThreads
