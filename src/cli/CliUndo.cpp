#include "cli/CliUndo.h"

#include <exception>
#include <ostream>
#include <vector>

#include "cli/ChangeJournal.h"
#include "cli/CliOptions.h"
#include "cli/TerminalText.h"
#include "platform/FileStateStore.h"
#include "platform/FileSystemError.h"

namespace nerika::cli {

namespace {

constexpr const char* ChangedSinceMessage = "実行後に変更されているため戻しませんでした";
constexpr const char* CannotRestore = "元に戻せませんでした";
constexpr const char* JournalUnreadable = "ジャーナルを読めませんでした。何も戻しませんでした。";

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
    // The change writes the four bits, and with read-only the write bits of
    // the permission; anything else that differs was done by someone else.
    if (now.attributes == entry.after
        && (now.permissions & ~WriteBits) == (entry.before.permissions & ~WriteBits))
        return Verdict::AsTheRunLeftIt;
    return Verdict::ChangedSince;
}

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
        m_console.err << JournalUnreadable << '\n'
                      << TerminalText::shown(journalPath, terminal) << ": " << TerminalText::shown(reasonOf(error), terminal)
                      << '\n';
        return ExitFailure;
    }

    std::size_t restored = 0;
    std::size_t alreadyBack = 0;
    std::size_t refused = 0;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        try {
            const FileState now = FileStateStore::read(entry->path, entry->start);
            switch (judge(now, *entry)) {
            case Verdict::AsBefore:
                ++alreadyBack;
                break;
            case Verdict::AsTheRunLeftIt:
                FileStateStore::restore(entry->path, entry->before, entry->start);
                ++restored;
                break;
            case Verdict::ChangedSince:
                ++refused;
                m_console.err << TerminalText::shown(entry->path, terminal) << ": " << ChangedSinceMessage << '\n';
                break;
            }
        } catch (const std::exception& error) {
            ++refused;
            m_console.err << TerminalText::shown(entry->path, terminal) << ": " << CannotRestore << ": "
                          << TerminalText::shown(reasonOf(error), terminal) << '\n';
        }
    }
    m_console.err.flush();
    m_console.out << "元に戻したファイル数：" << restored << '\n'
                  << "すでに元どおりのファイル数：" << alreadyBack << '\n'
                  << "戻さなかったファイル数：" << refused << '\n';
    m_console.out.flush();
    return refused == 0 && m_console.out ? ExitSuccess : ExitFailure;
}

} // namespace nerika::cli
