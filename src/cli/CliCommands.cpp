#include "cli/CliCommands.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>
#include <utility>

#include "attribute_change/AttributeLetters.h"
#include "cli/ChangeJournal.h"
#include "cli/CliChangeRunHost.h"
#include "cli/ErrorMessage.h"
#include "cli/CliDryRun.h"
#include "cli/CliTexts.h"
#include "cli/CliUndo.h"
#include "cli/JournalingChangeRunHost.h"
#include "cli/JsonText.h"
#include "cli/NativeAbsolute.h"
#include "cli/TerminalText.h"
#include "file_selection/GetSelectedFileModule.h"
#include "file_selection/PathArray.h"
#include "file_selection/PathArrayView.h"
#include "change_run/ChangeRun.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/Interruption.h"
#include "platform/PathParts.h"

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

// The folder as the folder list would hold it, from the path as typed:
// absolute, its links followed once (realpath), without "." or "..".
std::string realFolder(const std::string& folder)
{
    return PathParts::normalizeFolder(realNativePath(folder));
}

// The options with every path that the user typed followed once to the real
// folder or file it names; from there on, walks refuse every link.
CliOptions withRealPaths(const CliOptions& options)
{
    CliOptions real = options;
    if (!real.folder.empty())
        real.folder = realFolder(real.folder);
    if (real.copyMode && !real.copyDestination.empty())
        real.copyDestination = realNativePath(real.copyDestination);
    if (!real.journal.empty())
        real.journal = realNativePath(real.journal);
    if (!real.undoJournal.empty())
        real.undoJournal = realNativePath(real.undoJournal);
    for (std::string& file : real.files)
        file = realNativePath(file);
    return real;
}

} // namespace

CliCommands::CliCommands(Console console)
    : m_console(console)
{
}

int CliCommands::run(const CliOptions& typed)
{
    const CliOptions options = withRealPaths(typed);
    switch (options.command) {
    case CliOptions::Command::List:
        return list(options);
    case CliOptions::Command::Show:
        return show(options);
    case CliOptions::Command::Change:
        return options.dryRun ? dryRun(options) : change(options);
    case CliOptions::Command::Undo:
        return CliUndo(m_console).run(options.undoJournal);
    }
    return ExitUsage;
}

bool CliCommands::collectTargets(const CliOptions& options, PathArray& TargetFiles)
{
    PathArray FolderList = makePathArray();
    GetSelectedFileModule collector;
    const bool collected = collector.CollectSelectedFiles(options.folder, TargetFiles, FolderList,
                                                          options.extension,
                                                          static_cast<std::int16_t>(options.filterBits),
                                                          options.wholeTree, options.exactMatch);
    if (!collected) {
        m_console.out.flush();
        writeErrorMessage(m_console.err, runTexts().collectionFailed, collector.Failure, m_console.errorIsTerminal);
        return false;
    }
    // The table itself is the list: a second table of a million paths would
    // cost as much again as the first.
    TargetFiles.resize(static_cast<std::size_t>(collector.FileCount));
    return true;
}

int CliCommands::list(const CliOptions& options)
{
    PathArray targets;
    if (!collectTargets(options, targets))
        return ExitFailure;
    for (const std::string_view path : targets) {
        if (options.json)
            m_console.out << "{\"path\": " << JsonText::quoted(path) << "}\n";
        else if (options.nullSeparated)
            m_console.out << path << '\0';
        else
            m_console.out << TerminalText::shown(path, m_console.outputIsTerminal) << '\n';
        if (!outputTakes())
            break;
    }
    return finishOutput(ExitSuccess);
}

int CliCommands::show(const CliOptions& options)
{
    int exitCode = ExitSuccess;
    const FileSystemService fileSystem;
    for (const std::string& path : options.files) {
        try {
            const File file = fileSystem.getfile(path);
            const std::uint32_t attributes = file.Attributes();
            if (options.json)
                m_console.out << "{\"path\": " << JsonText::quoted(path) << ", \"attributes\": \""
                              << AttributeLetters::format(attributes & AttributeBits::All) << "\"}\n";
            else
                m_console.out << AttributeLetters::format(attributes) << "  "
                              << TerminalText::shown(path, m_console.outputIsTerminal) << '\n';
            if (!outputTakes())
                break;
        } catch (const std::exception& error) {
            m_console.out.flush();
            m_console.err << TerminalText::shown(path, m_console.errorIsTerminal) << ": " << reasonOf(error) << '\n';
            exitCode = ExitFailure;
        }
    }
    return finishOutput(exitCode);
}

bool CliCommands::outputTakes()
{
    if (m_console.out)
        return true;
    if (!m_outputFailed) {
        m_outputFailed = true;
        m_outputError = errno;
    }
    return false;
}

int CliCommands::finishOutput(int exitCode)
{
    if (outputTakes()) {
        errno = 0;
        m_console.out.flush();
        if (outputTakes())
            return exitCode;
    }
    const std::string systemError =
        m_outputError != 0 ? std::system_category().message(m_outputError) : std::string(runTexts().writeError);
    writeErrorMessage(m_console.err, runTexts().outputFailed, {"standard output", "cannot write", systemError},
                      m_console.errorIsTerminal);
    return ExitFailure;
}

int CliCommands::dryRun(const CliOptions& options)
{
    PathArray targets;
    if (!collectTargets(options, targets))
        return ExitFailure;
    return CliDryRun(m_console).run(options, targets);
}

bool CliCommands::destinationIsAFolder(const std::string& destination)
{
    std::error_code error;
#ifdef _WIN32
    const std::filesystem::path path(std::u8string(destination.begin(), destination.end()));
#else
    const std::filesystem::path path(destination);
#endif
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!error && std::filesystem::is_directory(status))
        return true;
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    m_console.out.flush();
    writeErrorMessage(m_console.err, runTexts().destinationRefused, {destination, "cannot copy into", error.message()},
                      m_console.errorIsTerminal);
    return false;
}

int CliCommands::refuseUnasked(const CliOptions& options)
{
    // The targets and their count are shown where the question would have
    // been asked, as a confirmation without a terminal shows them; nothing is
    // copied first.
    PathArray targets;
    if (!collectTargets(options, targets))
        return ExitFailure;
    CliChangeRunHost host(m_console, false);
    if (targets.size() == 0) {
        host.showMessage(ChangeRunMessage::Kind::NoTarget, {});
        return finishOutput(ExitSuccess);
    }
    std::string countCaption(1, ' ');
    countCaption += std::to_string(targets.size());
    host.confirmTargets(PathArrayView(targets, targets.size()), countCaption);
    host.showMessage(ChangeRunMessage::Kind::Cancelled, {});
    return ExitFailure;
}

int CliCommands::change(const CliOptions& options)
{
    ChangeRunRequest request;
    // Full paths, as list prints them; a copy is named after the folder
    // itself, so copy mode needs its own name, not "." or "..".
    request.folder = options.folder;
    // The targets always come from the collector; --tree (which copy mode
    // implies) says whether it goes below FOLDER.
    request.filter = FileFilter{options.extension, static_cast<std::int16_t>(options.filterBits), options.exactMatch,
                                options.wholeTree};
    request.masks = {static_cast<std::int16_t>(options.setBits), static_cast<std::int16_t>(options.clearBits)};
    request.keepOriginal = options.keepOriginal;
    if (options.copyMode)
        request.copyDestination = options.copyDestination;

    // Every reason to refuse is found before anything is copied or changed.
    if (options.copyMode && !options.copyDestination.empty() && !destinationIsAFolder(options.copyDestination))
        return ExitFailure;
    if (!options.assumeYes && !m_console.inputIsTerminal)
        return refuseUnasked(options);

    PathArray TargetFiles = makePathArray();
    PathArray FolderList = makePathArray();
    GetSelectedFileModule collector;
    std::optional<ChangeJournal> journal;
    if (!options.journal.empty()) {
        try {
            journal.emplace(options.journal);
        } catch (const FileSystemError& error) {
            m_console.err << TerminalText::shown(options.journal, m_console.errorIsTerminal) << ": "
                          << error.operation() << ": " << error.reason() << '\n';
            return ExitFailure;
        }
    }
    std::optional<JournalingChangeRunHost> journalingHost;
    std::optional<CliChangeRunHost> plainHost;
    if (journal)
        journalingHost.emplace(m_console, options.assumeYes, *journal,
                               options.copyMode ? options.copyDestination : options.folder, options.setBits,
                               options.clearBits, options.keepOriginal);
    else
        plainHost.emplace(m_console, options.assumeYes);
    CliChangeRunHost& host = journal ? static_cast<CliChangeRunHost&>(*journalingHost) : *plainHost;
    host.setCopyMode(options.copyMode);
    if (journal)
        request.recorder = &*journal;
    // From here on SIGINT, SIGTERM and SIGHUP end the run as a failure does.
    Interruption::install();
    request.interruption = &Interruption::flag();
    const ChangeRunResult result = ChangeRun(host, TargetFiles, FolderList, collector).run(request);
    if (journal && journal->recorded() > 0) {
        // Whatever the run came to, what it noted goes on disk before the
        // program ends.
        try {
            journal->sync();
        } catch (const FileSystemError& error) {
            writeErrorMessage(m_console.err, runTexts().journalNotSaved, {error.path(), error.operation(), error.reason()},
                              m_console.errorIsTerminal);
            return ExitFailure;
        }
    }

    if (result.interruptedBy != 0) {
        // What the run changed before the signal, said as a finished run says it.
        const CliTexts& text = runTexts();
        if (host.writtenCount() > 0 || host.alreadyAsAskedCount() > 0 || !host.failures().empty()) {
            m_console.out << text.changedCount << host.writtenCount() << '\n'
                          << text.alreadyAsAskedCount << host.alreadyAsAskedCount() << '\n'
                          << text.failedCount << host.failures().size() << '\n';
            m_console.out.flush();
        }
        return 128 + result.interruptedBy;
    }
    switch (result.outcome) {
    case ChangeRunOutcome::Changed:
        break;
    case ChangeRunOutcome::NoTarget:
        return ExitSuccess;
    case ChangeRunOutcome::MissingDestination:
    case ChangeRunOutcome::CollectionFailed:
    case ChangeRunOutcome::Cancelled:
    case ChangeRunOutcome::Failed:
        return ExitFailure;
    }

    const CliTexts& text = runTexts();
    m_console.out << text.changedCount << host.writtenCount() << '\n'
                  << text.alreadyAsAskedCount << host.alreadyAsAskedCount() << '\n'
                  << text.failedCount << host.failures().size() << '\n';
    if (options.copyMode) {
        m_console.out << text.copyDestination << result.DestinationFolder << '\n';
        if (!result.leftOutOfCopy.empty())
            m_console.out << text.notCopiedCount << result.leftOutOfCopy.size() << '\n';
    }
    const int exitCode = finishOutput(host.failures().empty() && result.keptLeft.empty() ? ExitSuccess : ExitFailure);
    for (const FailureReason& failure : host.failures())
        m_console.err << TerminalText::shown(failure.text(), m_console.errorIsTerminal) << '\n';
    // FIFOs, devices and sockets have no copy to change: named, not dropped in silence.
    for (const std::string& path : result.leftOutOfCopy)
        m_console.err << TerminalText::shown(path, m_console.errorIsTerminal) << ": " << text.leftOutOfCopy << '\n';
    m_console.err.flush();
    return exitCode;
}

} // namespace nerika::cli
