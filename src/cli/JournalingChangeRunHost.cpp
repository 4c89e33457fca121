#include "cli/JournalingChangeRunHost.h"

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
#include <ostream>
#include <utility>

#include "attribute_change/AttributeChangeRule.h"
#include "cli/ChangeJournal.h"
#include "cli/NativeAbsolute.h"
#include "cli/TerminalText.h"
#include "platform/FileStateStore.h"
#include "platform/FileSystemError.h"

namespace nerika::cli {

namespace {

constexpr const char* JournalFailed = "ジャーナルに書き込めませんでした。何も変更しませんでした。";

std::string reasonOf(const std::exception& error)
{
    if (const auto* fileSystemError = dynamic_cast<const FileSystemError*>(&error))
        return fileSystemError->path() + ": " + fileSystemError->operation() + ": " + fileSystemError->reason();
    return error.what();
}

} // namespace

JournalingChangeRunHost::JournalingChangeRunHost(CliCommands::Console console, bool assumeYes, ChangeJournal& journal,
                                                 std::string start, std::uint32_t setBits, std::uint32_t clearBits,
                                                 bool keepOriginal)
    : CliChangeRunHost(console, assumeYes)
    , m_journal(journal)
    , m_start(absoluteNativePath(start))
    , m_setBits(setBits)
    , m_clearBits(clearBits)
    , m_keepOriginal(keepOriginal)
{
#ifdef NERIKA_TEST_HOOKS
    // Test builds only: a run that dies after this many changed files, as a
    // run killed half-way would.
    if (const char* text = std::getenv("NERIKA_TEST_KILL_AFTER_CHANGES"))
        m_killAfter = std::strtol(text, nullptr, 10);
#endif
}

ChangeRunHost::Answer JournalingChangeRunHost::confirmTargets(PathArrayView targets,
                                                              const std::string& countCaption)
{
    if (CliChangeRunHost::confirmTargets(targets, countCaption) == Answer::Cancel)
        return Answer::Cancel;
    try {
        journal(targets);
        return Answer::Ok;
    } catch (const std::exception& error) {
        console().err << JournalFailed << '\n'
                      << TerminalText::shown(reasonOf(error), console().errorIsTerminal) << '\n';
        console().err.flush();
        return Answer::Cancel;
    }
}

void JournalingChangeRunHost::journal(PathArrayView targets)
{
    // The states are read on worker threads, a batch at a time, and written
    // in the order of the list.
    const std::size_t count = targets.size();
    std::vector<std::string> paths(count);
    for (std::size_t i = 0; i < count; ++i)
        paths[i] = absoluteNativePath(targets.string(i));
    std::vector<std::optional<FileState>> states(count);
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        constexpr std::size_t Batch = 256;
        for (;;) {
            const std::size_t begin = next.fetch_add(Batch);
            if (begin >= count)
                return;
            for (std::size_t i = begin; i < std::min(count, begin + Batch); ++i) {
                try {
                    states[i] = FileStateStore::read(paths[i], m_start);
                } catch (const FileSystemError& error) {
                    // A file that went away since it was listed: its change
                    // fails the same way and is reported then. Any other
                    // state that cannot be read would make a change that
                    // cannot be undone: the run stops.
                    if (error.errorCode() == ENOENT)
                        continue;
                    const std::lock_guard<std::mutex> lock(failureLock);
                    if (!failure)
                        failure = std::current_exception();
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(failureLock);
                    if (!failure)
                        failure = std::current_exception();
                }
            }
        }
    };
    const unsigned threads = count < 1024 ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);

    const auto OnMask = static_cast<std::int16_t>(m_setBits);
    const auto OffMask = static_cast<std::int16_t>(m_clearBits);
    m_journal.beginRun(m_start, m_setBits, m_clearBits, m_keepOriginal);
    for (std::size_t i = 0; i < count; ++i) {
        if (!states[i])
            continue;
        const FileState& before = *states[i];
        const std::uint32_t after = AttributeChangeRule::attributesAfter(before.attributes, OnMask, OffMask, m_keepOriginal);
        if (after == before.attributes)
            continue; // the change leaves it as it is
        m_journal.append(paths[i], before, after);
        ++m_journaled;
    }
    m_journal.sync();
}

void JournalingChangeRunHost::targetChanged(const std::string& path, bool changed, const FailureReason& failure)
{
    CliChangeRunHost::targetChanged(path, changed, failure);
#if defined(NERIKA_TEST_HOOKS) && !defined(_WIN32)
    if (m_killAfter > 0 && ++m_seen == m_killAfter)
        std::raise(SIGKILL);
#endif
}

} // namespace nerika::cli
