#include "cli/CliDryRun.h"

#include <cstdint>
#include <exception>
#include <ostream>

#include "attribute_change/AttributeChangeRule.h"
#include "attribute_change/AttributeLetters.h"
#include "cli/CliTexts.h"
#include "cli/JsonText.h"
#include "cli/TerminalText.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"

namespace nerika::cli {

namespace {

std::string reasonOf(const std::exception& error)
{
    if (const auto* fileSystemError = dynamic_cast<const FileSystemError*>(&error)) {
        if (!fileSystemError->reason().empty())
            return fileSystemError->reason();
    }
    return error.what();
}

} // namespace

CliDryRun::CliDryRun(CliCommands::Console console)
    : m_console(console)
{
}

int CliDryRun::run(const CliOptions& options, const PathArray& targets)
{
    // The masks as the change run builds them from the switches.
    const auto OnMask = static_cast<std::int16_t>(options.setBits);
    const auto OffMask = static_cast<std::int16_t>(options.clearBits);
    const FileSystemService fileSystem;
    std::size_t changing = 0;
    std::size_t unchanged = 0;
    int exitCode = ExitSuccess;
    std::ostream& out = m_console.out;
    for (const std::string_view entry : targets) {
        const std::string path(entry);
        std::uint32_t before = 0;
        try {
            before = fileSystem.getfile(path).Attributes() & AttributeBits::All;
        } catch (const std::exception& error) {
            out.flush();
            m_console.err << TerminalText::shown(path, m_console.errorIsTerminal) << ": "
                          << TerminalText::shown(reasonOf(error), m_console.errorIsTerminal) << '\n';
            exitCode = ExitFailure;
            continue;
        }
        const std::uint32_t after = AttributeChangeRule::attributesAfter(before, OnMask, OffMask, options.keepOriginal);
        ++(after == before ? unchanged : changing);
        if (options.json) {
            std::string line = "{\"type\": \"target\", \"path\": ";
            JsonText::appendString(line, path);
            line += ", \"attributes\": \"" + AttributeLetters::format(before) + "\", \"after\": \""
                + AttributeLetters::format(after) + "\", \"changes\": " + (after == before ? "false" : "true") + "}\n";
            out << line;
        } else {
            out << AttributeLetters::format(before) << " -> " << AttributeLetters::format(after) << "  "
                << TerminalText::shown(path, m_console.outputIsTerminal) << '\n';
        }
    }
    if (options.json)
        out << "{\"type\": \"summary\", \"would_change\": " << changing << ", \"already_as_asked\": " << unchanged << "}\n";
    else
        out << runTexts().wouldChangeCount << changing << '\n' << runTexts().alreadyAsAskedCount << unchanged << '\n';
    out.flush();
    return out ? exitCode : ExitFailure;
}

} // namespace nerika::cli
