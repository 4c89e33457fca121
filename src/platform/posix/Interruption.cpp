#include "platform/Interruption.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>

#include "platform/posix/SystemCalls.h"

namespace nerika {

namespace {

std::atomic<int> received{0};
int wakePipe[2] = {-1, -1};

constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP};

void noteSignal(int signal)
{
    const int savedErrno = errno;
    Interruption::raise(signal);
    errno = savedErrno;
}

} // namespace

const std::atomic<int>& Interruption::flag() noexcept
{
    return received;
}

int Interruption::wakeDescriptor() noexcept
{
    return wakePipe[0];
}

void Interruption::raise(int signal) noexcept
{
    int none = 0;
    received.compare_exchange_strong(none, signal, std::memory_order_acq_rel);
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        // Nonblocking: a full pipe already says it.
        // The real call, never one a test put in: a signal may arrive at any time.
        [[maybe_unused]] const ssize_t written = posix::realSystemCalls().write(wakePipe[1], &byte, 1);
    }
}

void Interruption::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (posix::systemCalls().pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
            wakePipe[0] = wakePipe[1] = -1;
        struct sigaction action {};
        action.sa_handler = noteSignal;
        ::sigemptyset(&action.sa_mask);
        // System calls go on: the program looks at the note where it can stop.
        action.sa_flags = SA_RESTART;
        for (const int signal : Handled)
            ::sigaction(signal, &action, nullptr);
    });
}

std::string Interruption::name(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: break;
    }
    const char* text = ::strsignal(signal);
    return text ? text : "signal " + std::to_string(signal);
}

} // namespace nerika
