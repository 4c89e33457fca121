#pragma once

#include <atomic>
#include <string>

namespace nerika {

// The request of the user or of the system that the program stop: SIGINT,
// SIGTERM and SIGHUP on POSIX (Ctrl+C, Ctrl+Break on Windows). Once install()
// has run, a handler that does nothing else notes the first such signal, so
// that the run in progress ends as a failure does (its kept files back, its
// journal on disk) and the program exits after it with 128 + the signal.
class Interruption {
public:
    // Installs the handlers (once; later calls do nothing).
    static void install();
    // The signal received, 0 while there is none.
    static int signal() noexcept { return flag().load(std::memory_order_acquire); }
    // What a change run watches (ChangeRunRequest::interruption).
    static const std::atomic<int>& flag() noexcept;
    // A descriptor that becomes readable once a signal has arrived (the read
    // end of a pipe that the handler writes to), for a program that waits in
    // poll() or an event loop; -1 where there is none.
    static int wakeDescriptor() noexcept;
    // "SIGINT" and the like.
    static std::string name(int signal);

    // Notes `signal` as a handler would (for a host that learns of it
    // otherwise, and for tests).
    static void raise(int signal) noexcept;
};

} // namespace nerika
