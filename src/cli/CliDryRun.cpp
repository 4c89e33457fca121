/*
 * Previews a change target by target without writing to any of them. Each target is forecast,
 * adjusted when its copy would lose the system attribute, and checked for a refusal by the store,
 * the volume or the owner. It is then counted and printed, as JSON Lines or as text with the
 * reasons on standard error. One failing target does not stop the rest, but it turns the exit code
 * into a failure. The counts close the output.
 */
#include "cli/CliDryRun.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <optional>
#include <ostream>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include "attribute_change/AttributeLetters.h"
#include "attribute_change/ChangeForecast.h"
#include "cli/CliTexts.h"
#include "cli/ErrorMessage.h"
#include "platform/JsonText.h"
#include "platform/TerminalText.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"

namespace nerika::cli {

namespace {

} // namespace

CliDryRun::CliDryRun(CliCommands::Console console)
    : m_console(console)
{
}

int CliDryRun::run(const CliOptions& options, const PathArray& targets)
{
    const CliTexts& text = runTexts();
    // Each target ends in exactly one of these three counters, so they add up to the number of
    // targets.
    std::size_t changing = 0;
    std::size_t unchanged = 0;
    std::size_t failing = 0;
    int exitCode = ExitSuccess;
    std::ostream& out = m_console.out;
    for (const std::string_view entry : targets) {
        const std::string path(entry);
        ChangeForecast forecast;
        std::optional<Failure> refusal;
        std::optional<CopyReport::Special> withoutSystem;
        try {
            // Read as the change reads it; the store says what it cannot keep.
            forecast = ChangeForecast::of(path, options.change);
            // Copy mode: a copy made without its system attribute is changed from there.
            if (options.copyMode && !options.copyDestination.empty())
                withoutSystem = FileSystemService().copiedwithoutsystem(path, options.copyDestination);
            // The forecast was made from the source file, so both sides are computed again from a
            // start without the system bit. A change that only clears that bit then has nothing
            // left to do, and the target counts as unchanged.
            if (withoutSystem) {
                forecast.before &= ~AttributeBits::System;
                forecast.after = options.change.after(forecast.before);
            }
            // The store's refusal comes first. The volume and owner are asked only when something
            // would be written: a file that already has the attributes asked for does not fail on
            // a read-only mount.
            refusal = forecast.refusal;
            if (!refusal && forecast.changesAnything())
                refusal = volumeRefusal(path);
        } catch (const std::exception& error) {
            // The JSON line carries no attributes here, because the forecast did not complete.
            if (options.json)
                out << "{\"type\": \"target\", \"path\": " << JsonText::quoted(path)
                    << ", \"fails\": true, \"reason\": " << JsonText::quoted(failureText(Failure::of(error))) << "}\n";
            // Flushing standard output before writing to standard error keeps the two in order
            // when both go to the same place.
            out.flush();
            m_console.err << TerminalText::shown(path, m_console.errorIsTerminal) << ": "
                          << TerminalText::shown(failureReason(Failure::of(error)), m_console.errorIsTerminal) << '\n';
            exitCode = ExitFailure;
            ++failing;
            continue;
        }
        // Both sides are masked alike, so a bit outside All can neither be printed nor make a
        // target look changed.
        const std::uint32_t before = forecast.before & AttributeBits::All;
        const std::uint32_t after = forecast.after & AttributeBits::All;
        if (refusal) {
            ++failing;
            exitCode = ExitFailure;
            // The text printed below comes from the refusal alone, so it must carry the path
            // itself.
            if (refusal->path().empty())
                refusal = refusal->withPath(path);
        } else {
            // A refused target never gets here: it counts as failing even when its attributes
            // would differ.
            ++(after == before ? unchanged : changing);
        }
        if (options.json) {
            std::string line = "{\"type\": \"target\", \"path\": ";
            JsonText::appendString(line, path);
            // "changes" only compares the two sets of attributes, so a refused target can show
            // both "changes": true and "fails": true.
            line += ", \"attributes\": \"" + AttributeLetters::format(before) + "\", \"after\": \""
                + AttributeLetters::format(after) + "\", \"changes\": " + (after == before ? "false" : "true");
            if (refusal)
                line += ", \"fails\": true, \"reason\": " + JsonText::quoted(failureText(*refusal));
            if (withoutSystem)
                line += ", \"copied_without_system\": true";
            out << line << "}\n";
        } else {
            out << AttributeLetters::format(before) << " -> " << AttributeLetters::format(after) << "  "
                << TerminalText::shown(path, m_console.outputIsTerminal) << '\n';
            if (refusal) {
                out.flush();
                m_console.err << TerminalText::shown(failureText(*refusal), m_console.errorIsTerminal) << '\n';
            }
            if (withoutSystem) {
                out.flush();
                m_console.err << TerminalText::shown(path, m_console.errorIsTerminal) << ": "
                              << fill(text.copiedWithoutSystem, {text.wouldBeSpecial[static_cast<int>(*withoutSystem)]})
                              << '\n';
            }
        }
    }
    if (options.json)
        out << "{\"type\": \"summary\", \"would_change\": " << changing << ", \"already_as_asked\": " << unchanged
            << ", \"would_fail\": " << failing << "}\n";
    else
        out << text.wouldChangeCount << changing << '\n' << text.alreadyAsAskedCount << unchanged << '\n'
            << text.wouldFailCount << failing << '\n';
    // Output may still be buffered, so the stream is tested only after the flush. A write that
    // failed gives ExitFailure even when no target would fail.
    out.flush();
    return out ? exitCode : ExitFailure;
}

// The first reason found is the one returned: on a read-only volume a file of another owner is
// reported with EROFS, not EPERM.
std::optional<Failure> CliDryRun::volumeRefusal(const std::string& path)
{
#if defined(_WIN32)
    (void)path;
#else
    // What the change's first write would meet: a volume mounted read-only,
    // a file whose attributes only its owner may change.
    struct statvfs volume {};
    // A statvfs call that fails gives no refusal, and the owner check still runs.
    if (::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0)
        return Failure(path, Failure::Operation::ChangeAttributes, EROFS, std::system_category().message(EROFS));
    struct stat file {};
    // Root may change files of any owner, so the check is skipped for it. For user 1000, a file
    // owned by uid 0 gives EPERM.
    if (::geteuid() != 0 && ::stat(path.c_str(), &file) == 0 && file.st_uid != ::geteuid())
        return Failure(path, Failure::Operation::ChangeAttributes, EPERM, std::system_category().message(EPERM));
#endif
    return std::nullopt;
}

} // namespace nerika::cli
