#include "cli/CliUndo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <exception>
#include <string_view>
#include <functional>
#include <utility>
#include <ostream>
#include <thread>
#include <vector>

#include "change_run/ChangeJournal.h"
#include "cli/CliOptions.h"
#include "cli/CliTexts.h"
#include "cli/ErrorMessage.h"
#include "platform/JsonText.h"
#include "cli/TerminalText.h"
#include "platform/FileAttributeHandle.h"
#include "platform/FileSystemError.h"
#include "platform/WorkerThreads.h"

namespace nerika::cli {

namespace {

constexpr std::uint32_t OwnerWrite = 0200;

std::string reasonOf(const std::exception& error)
{
    if (const auto* fileSystemError = dynamic_cast<const FileSystemError*>(&error))
        return fileSystemError->operation() + ": " + fileSystemError->reason();
    return error.what();
}

enum class Verdict { AsBefore, AsTheRunLeftIt, ChangedSince, Replaced };

// The state of the file now against what the run found and what it left.
// The run leaves exactly the state that writing its four bits over the state
// it read gives (the store's record byte for byte, the permission); a run
// killed in the middle of a file leaves that record with the permission as
// it was (or with the owner's write bit lifted for the record's write). Any
// other difference, in any bit, was made by someone else.
Verdict judge(FileAttributeHandle& file, const FileState& now, const ChangeJournal::Entry& entry)
{
    const bool knowsFile = entry.before.device != 0 || entry.before.inode != 0;
    if (knowsFile && (now.device != entry.before.device || now.inode != entry.before.inode))
        return Verdict::Replaced;
    FileState before = entry.before;
    before.device = now.device;
    before.inode = now.inode;
    if (now == before)
        return Verdict::AsBefore;
    const std::uint32_t changedByTheRun = before.attributes ^ entry.after;
    if (((now.attributes ^ before.attributes) & ~changedByTheRun) != 0)
        return Verdict::ChangedSince;
    // What the run left is worked out for the bits the file reads as now,
    // and (when they differ) for the bits the run was to leave.
    const std::uint32_t candidates[2] = {entry.after, now.attributes};
    for (int i = 0; i < (now.attributes == entry.after ? 1 : 2); ++i) {
        const std::uint32_t bits = candidates[i];
        if (((bits ^ before.attributes) & ~changedByTheRun) != 0)
            continue;
        // The run asked for read-only or left it (the journal does not say
        // which): either way of writing it may have left the file.
        for (const auto readOnly : {FileAttributeHandle::ReadOnly::Asked, FileAttributeHandle::ReadOnly::Left}) {
            const FileState left = file.stateAfter(before, bits, entry.creationMask, readOnly);
            const bool recordAsLeft = now.records == left.records || now.records == before.records;
            const bool permissionAsLeft = now.permissions == left.permissions
                || now.permissions == before.permissions || now.permissions == (before.permissions | OwnerWrite);
            if (recordAsLeft && permissionAsLeft
                && (now.records != before.records || now.permissions != before.permissions))
                return Verdict::AsTheRunLeftIt;
        }
    }
    return Verdict::ChangedSince;
}

struct Outcome {
    Verdict verdict = Verdict::AsBefore;
    bool failed = false;
    std::string reason;
};

} // namespace

CliUndo::CliUndo(CliCommands::Console console)
    : m_console(console)
    , m_progress(console.err, console.errorIsTerminal)
{
}

int CliUndo::run(const std::string& journalPath)
{
    const bool terminal = m_console.errorIsTerminal;
    ChangeJournal::Contents contents;
    try {
        contents = ChangeJournal::read(journalPath);
    } catch (const std::exception& error) {
        m_console.err << runTexts().journalUnreadable << '\n'
                      << TerminalText::shown(journalPath, terminal) << ": " << TerminalText::shown(reasonOf(error), terminal)
                      << '\n';
        m_console.err.flush();
        return ExitFailure;
    }
    std::vector<ChangeJournal::Entry>& entries = contents.entries;

    // Newest first. When no file appears twice the entries do not depend on
    // one another and are undone on worker threads; the report keeps the
    // journal's order (newest first) either way.
    const std::size_t count = entries.size();
    std::vector<Outcome> outcomes(count);
    const auto undoOne = [&](std::size_t k) {
        const ChangeJournal::Entry& entry = entries[count - 1 - k];
        Outcome& outcome = outcomes[k];
        try {
            // Opened as a change opens it (one folder at a time by
            // descriptors, never through a link, held against other runs),
            // so that nothing comes between the verdict on what it holds and
            // putting it back.
            FileAttributeHandle file(entry.path);
            outcome.verdict = judge(file, file.state(), entry);
            if (outcome.verdict == Verdict::AsTheRunLeftIt)
                file.restore(entry.before);
        } catch (const std::exception& error) {
            outcome.failed = true;
            outcome.reason = reasonOf(error);
        }
    };

    // Whether a file appears twice: by hash first, by name where two agree.
    bool distinct = true;
    {
        std::vector<std::pair<std::size_t, std::size_t>> hashes(count);
        for (std::size_t i = 0; i < count; ++i)
            hashes[i] = {std::hash<std::string_view>()(entries[i].path), i};
        std::sort(hashes.begin(), hashes.end());
        for (std::size_t i = 1; i < count && distinct; ++i) {
            for (std::size_t j = i; j-- > 0 && hashes[j].first == hashes[i].first;) {
                if (entries[hashes[j].second].path == entries[hashes[i].second].path) {
                    distinct = false;
                    break;
                }
            }
        }
    }
    const unsigned threads = !distinct || count < 1024 ? 1u : WorkerThreads::ofMachine();
    // The line is drawn by this thread alone, which takes stretches too.
    m_progress.begin(runTexts().undoingPhase, count);
    std::atomic<std::size_t> done{0};
    const std::thread::id drawing = std::this_thread::get_id();
    WorkerThreads::forEachStretch(count, 256, threads, [&](std::size_t first, std::size_t end) {
        for (std::size_t k = first; k < end; ++k) {
            undoOne(k);
            const std::size_t sofar = done.fetch_add(1, std::memory_order_relaxed) + 1;
            if (std::this_thread::get_id() == drawing)
                m_progress.update(sofar);
        }
    });
    m_progress.end();

    std::size_t restored = 0;
    std::size_t alreadyBack = 0;
    std::size_t refused = 0;
    // The lines that cannot be followed, named first.
    for (const ChangeJournal::Refusal& line : contents.refused) {
        refused += line.cutOff ? 0 : 1;
        m_console.err << TerminalText::shown(journalPath, terminal) << ": " << runTexts().lineRefused << ' ' << line.line << ": ";
        if (!line.path.empty())
            m_console.err << TerminalText::shown(line.path, terminal) << ": ";
        m_console.err << TerminalText::shown(line.reason, terminal) << '\n';
    }
    const auto result = [&](const std::string& path, const char* kind, const std::string& reason) {
        if (!m_json)
            return;
        std::string line = "{\"type\": \"result\", \"path\": " + JsonText::quoted(path) + ", \"outcome\": \"" + kind + "\"";
        if (!reason.empty())
            line += ", \"reason\": " + JsonText::quoted(reason);
        m_console.out << line << "}\n";
    };
    for (std::size_t k = 0; k < count; ++k) {
        const ChangeJournal::Entry& entry = entries[count - 1 - k];
        const Outcome& outcome = outcomes[k];
        switch (outcome.failed ? Verdict::ChangedSince : outcome.verdict) {
        case Verdict::AsBefore:
            result(entry.path, "already_back", {});
            break;
        case Verdict::AsTheRunLeftIt:
            result(entry.path, "restored", {});
            break;
        case Verdict::ChangedSince:
        case Verdict::Replaced:
            result(entry.path, "not_restored",
                   outcome.failed ? outcome.reason
                                  : outcome.verdict == Verdict::Replaced ? runTexts().replacedSince : runTexts().changedSince);
            break;
        }
        if (outcome.failed) {
            ++refused;
            m_console.err << TerminalText::shown(entry.path, terminal) << ": " << runTexts().cannotRestore << ": "
                          << TerminalText::shown(outcome.reason, terminal) << '\n';
            continue;
        }
        switch (outcome.verdict) {
        case Verdict::AsBefore:
            ++alreadyBack;
            break;
        case Verdict::AsTheRunLeftIt:
            ++restored;
            break;
        case Verdict::ChangedSince:
            ++refused;
            m_console.err << TerminalText::shown(entry.path, terminal) << ": " << runTexts().changedSince << '\n';
            break;
        case Verdict::Replaced:
            ++refused;
            m_console.err << TerminalText::shown(entry.path, terminal) << ": " << runTexts().replacedSince << '\n';
            break;
        }
    }
    m_console.err.flush();
    if (m_json)
        m_console.out << "{\"type\": \"summary\", \"restored\": " << restored << ", \"already_back\": " << alreadyBack
                      << ", \"not_restored\": " << refused << "}\n";
    else if (!m_quiet || refused != 0)
        m_console.out << runTexts().restoredCount << restored << '\n'
                      << runTexts().alreadyBackCount << alreadyBack << '\n'
                      << runTexts().notRestoredCount << refused << '\n';
    errno = 0;
    m_console.out.flush();
    if (!m_console.out) {
        const int error = errno;
        writeErrorMessage(m_console.err, runTexts().outputFailed,
                          {"standard output", "cannot write",
                           error != 0 ? std::system_category().message(error) : std::string(runTexts().writeError)},
                          terminal);
        return ExitFailure;
    }
    return refused == 0 ? ExitSuccess : ExitFailure;
}

} // namespace nerika::cli
