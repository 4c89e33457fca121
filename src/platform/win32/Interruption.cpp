/*
 * Records the first interrupting signal in one atomic that is read through flag(). install()
 * routes three signals to a handler that calls raise(), and nothing here sets the flag back to 0.
 */
#include "platform/Interruption.h"

#include <csignal>
#include <mutex>

namespace nerika {

namespace {

std::atomic<int> received{0};

void noteSignal(int signal)
{
    Interruption::raise(signal);
    // The C runtime puts the default back before the handler runs.
    std::signal(signal, noteSignal);
}

} // namespace

const std::atomic<int>& Interruption::flag() noexcept
{
    return received;
}

int Interruption::wakeDescriptor() noexcept
{
    return -1;
}

void Interruption::raise(int signal) noexcept
{
    // The exchange succeeds only while the flag is 0, so a SIGTERM that follows a SIGINT leaves
    // SIGINT recorded.
    int none = 0;
    received.compare_exchange_strong(none, signal, std::memory_order_acq_rel);
}

void Interruption::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::signal(SIGINT, noteSignal);
        std::signal(SIGTERM, noteSignal);
        std::signal(SIGBREAK, noteSignal);
    });
}

std::string Interruption::name(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGBREAK: return "SIGBREAK";
    default: return "signal " + std::to_string(signal);
    }
}

} // namespace nerika
