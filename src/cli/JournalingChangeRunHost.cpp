/*
 * Begins a run's journal between the user's confirmation and the first change. Both public
 * constructors lead to the private one, which gets either a ChangeJournal or a KeptRunJournal and
 * leaves the other pointer null; confirmTargets takes its path by that. The prompt and the report
 * of each file stay with CliChangeRunHost.
 */
#include "cli/JournalingChangeRunHost.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <ostream>
#include <utility>

#include "change_run/ChangeJournal.h"
#include "change_run/KeptRunJournal.h"
#include "cli/CliTexts.h"
#include "cli/ErrorMessage.h"
#include "platform/NativeAbsolute.h"
#include "platform/TerminalText.h"
#include "platform/Failure.h"

namespace nerika::cli {

namespace {

} // namespace

JournalingChangeRunHost::JournalingChangeRunHost(CliCommands::Console console, bool assumeYes, ChangeJournal& journal,
                                                 std::string start, const AttributeChange& change)
    : JournalingChangeRunHost(console, assumeYes, &journal, nullptr, std::move(start), change)
{
}

JournalingChangeRunHost::JournalingChangeRunHost(CliCommands::Console console, bool assumeYes, KeptRunJournal& kept,
                                                 std::string start, const AttributeChange& change)
    : JournalingChangeRunHost(console, assumeYes, nullptr, &kept, std::move(start), change)
{
}

JournalingChangeRunHost::JournalingChangeRunHost(CliCommands::Console console, bool assumeYes, ChangeJournal* journal,
                                                 KeptRunJournal* kept, std::string start, const AttributeChange& change)
    : CliChangeRunHost(console, assumeYes)
    , m_journal(journal)
    , m_kept(kept)
    , m_start(absoluteNativePath(start))
    , m_change(change)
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
    // The user is asked first, so a cancelled run begins no journal.
    if (CliChangeRunHost::confirmTargets(targets, countCaption) == Answer::Cancel)
        return Answer::Cancel;
    // A kept journal is a convenience: the answer is Ok whatever becomes of begin(), whereas below
    // a journal the user asked for decides whether the run goes on.
    if (m_kept) {
        m_kept->begin(m_start, m_change);
        return Answer::Ok;
    }
    try {
        m_journal->beginRun(m_start, m_change);
        // The journal and its folder entry are on disk before any change.
        m_journal->sync();
        return Answer::Ok;
    } catch (const std::exception& error) {
        // A throw from beginRun or sync ends here as Cancel, so no target is changed without a
        // header on disk to undo it by.
        showJournalFailure(error);
        return Answer::Cancel;
    }
}

void JournalingChangeRunHost::showJournalFailure(const std::exception& error)
{
    console().err << runTexts().journalFailed << '\n' << TerminalText::shown(failureText(Failure::of(error)), console().errorIsTerminal) << '\n';
    console().err.flush();
}

void JournalingChangeRunHost::targetChanged(const std::string& path, bool changed, const Failure& failure)
{
    CliChangeRunHost::targetChanged(path, changed, failure);
#if defined(NERIKA_TEST_HOOKS) && !defined(_WIN32)
    // With 3 set, the process dies in the third call, after the base class has handled that file.
    // SIGKILL cannot be caught, so no destructor runs and no buffer is flushed. The default 0
    // turns this off.
    if (m_killAfter > 0 && ++m_seen == m_killAfter)
        std::raise(SIGKILL);
#endif
}

} // namespace nerika::cli
