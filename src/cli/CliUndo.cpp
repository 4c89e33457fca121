#include "cli/CliUndo.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <functional>
#include <utility>
#include <ostream>
#include <vector>

#include "cli/ChangeJournal.h"
#include "cli/CliOptions.h"
#include "cli/CliTexts.h"
#include "cli/TerminalText.h"
#include "platform/FileAttributeHandle.h"
#include "platform/FileSystemError.h"
#include "platform/WorkerThreads.h"

namespace nerika::cli {

namespace {

constexpr std::uint32_t WriteBits = 0222;

std::string reasonOf(const std::exception& error)
{
    if (const auto* fileSystemError = dynamic_cast<const FileSystemError*>(&error))
        return fileSystemError->operation() + ": " + fileSystemError->reason();
    return error.what();
}

enum class Verdict { AsBefore, AsTheRunLeftIt, ChangedSince };

Verdict judge(const FileState& now, const ChangeJournal::Entry& entry)
{
    if (now == entry.before)
        return Verdict::AsBefore;
    // The change writes the four bits one after another (a run killed in
    // the middle of a file leaves only the first of them written), and with
    // read-only the write bits of the permission; anything else that differs
    // was done by someone else.
    const std::uint32_t changedByTheRun = entry.before.attributes ^ entry.after;
    if (((now.attributes ^ entry.before.attributes) & ~changedByTheRun) == 0
        && (now.permissions & ~WriteBits) == (entry.before.permissions & ~WriteBits))
        return Verdict::AsTheRunLeftIt;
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
{
}

int CliUndo::run(const std::string& journalPath)
{
    const bool terminal = m_console.errorIsTerminal;
    std::vector<ChangeJournal::Entry> entries;
    try {
        entries = ChangeJournal::read(journalPath);
    } catch (const std::exception& error) {
        m_console.err << runTexts().journalUnreadable << '\n'
                      << TerminalText::shown(journalPath, terminal) << ": " << TerminalText::shown(reasonOf(error), terminal)
                      << '\n';
        return ExitFailure;
    }

    // Newest first. When no file appears twice the entries do not depend on
    // one another and are undone on worker threads; the report keeps the
    // journal's order (newest first) either way.
    const std::size_t count = entries.size();
    std::vector<Outcome> outcomes(count);
    const auto undoOne = [&](std::size_t k) {
        const ChangeJournal::Entry& entry = entries[count - 1 - k];
        Outcome& outcome = outcomes[k];
        try {
            // Opened as a change opens it (never through a link, held against
            // other runs), so that nothing comes between the verdict on what
            // it holds and putting it back.
            FileAttributeHandle file(entry.path);
            outcome.verdict = judge(file.state(), entry);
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
    WorkerThreads::forEachStretch(count, 256, threads, [&](std::size_t first, std::size_t end) {
        for (std::size_t k = first; k < end; ++k)
            undoOne(k);
    });

    std::size_t restored = 0;
    std::size_t alreadyBack = 0;
    std::size_t refused = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const ChangeJournal::Entry& entry = entries[count - 1 - k];
        const Outcome& outcome = outcomes[k];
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
        }
    }
    m_console.err.flush();
    m_console.out << runTexts().restoredCount << restored << '\n'
                  << runTexts().alreadyBackCount << alreadyBack << '\n'
                  << runTexts().notRestoredCount << refused << '\n';
    m_console.out.flush();
    return refused == 0 && m_console.out ? ExitSuccess : ExitFailure;
}

} // namespace nerika::cli
