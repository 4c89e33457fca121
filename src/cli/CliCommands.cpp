#include "cli/CliCommands.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>
#include <utility>

#include "attribute_change/AttributeLetters.h"
#include "change_run/ChangeJournal.h"
#include "change_run/KeptRunJournal.h"
#include "cli/CliChangeRunHost.h"
#include "cli/ErrorMessage.h"
#include "cli/CliDryRun.h"
#include "cli/CliTargets.h"
#include "cli/CliTexts.h"
#include "cli/CliUndo.h"
#include "cli/JournalingChangeRunHost.h"
#include "platform/JsonText.h"
#include "platform/NativeAbsolute.h"
#include "platform/TerminalText.h"
#include "file_selection/GetSelectedFileModule.h"
#include "file_selection/PathArray.h"
#include "file_selection/PathArrayView.h"
#include "change_run/ChangeRun.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/Interruption.h"
#include "platform/NativePath.h"
#include "platform/PathParts.h"
#include "platform/WorkerThreads.h"

namespace nerika::cli {

namespace {

// The folder as the folder list would hold it, from the path as typed:
// absolute, its links followed once (realpath), without "." or "..".
std::string realFolder(const std::string& folder)
{
    return PathParts::normalizeFolder(realNativePath(folder));
}

// The folder that every target lies in: FOLDER, or for paths by name the
// deepest folder that holds them all.
std::string startOf(const CliOptions& options)
{
    // One PATH that is a file is no folder to start from: its folder is.
    if (!options.folder.empty() && FileSystemService().folderexists(options.folder))
        return options.folder;
    std::string common;
    bool first = true;
    const FileSystemService fileSystem;
    for (const std::string& path : options.paths) {
        std::string folder = PathParts::normalizeFolder(path);
        if (!fileSystem.folderexists(folder)) {
            const std::size_t separator = folder.find_last_of(NativePath::Separator);
            folder = separator == std::string::npos ? std::string() : folder.substr(0, separator + 1);
            folder = PathParts::normalizeFolder(folder);
        }
        if (first) {
            common = folder;
            first = false;
            continue;
        }
        // The longest leading part of both that ends at a separator.
        std::size_t same = 0;
        while (same < common.size() && same < folder.size() && common[same] == folder[same])
            ++same;
        const bool commonHoldsIt =
            same == common.size() && (same == folder.size() || folder[same] == NativePath::Separator
                                      || NativePath::endsWithSeparator(common));
        if (same == folder.size() && same < common.size() && common[same] == NativePath::Separator) {
            common = folder;
        } else if (!commonHoldsIt) {
            const std::size_t separator = common.find_last_of(NativePath::Separator, same == 0 ? 0 : same - 1);
            common = separator == std::string::npos ? std::string() : PathParts::normalizeFolder(common.substr(0, separator + 1));
        }
    }
    return common;
}

// The options with every path that the user typed followed once to the real
// folder or file it names; from there on, walks refuse every link.
CliOptions withRealPaths(const CliOptions& options)
{
    CliOptions real = options;
    if (!real.folder.empty())
        real.folder = realFolder(real.folder);
    for (std::string& path : real.paths)
        path = realNativePath(path);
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
    // -j: every pool of the run, the collector's readers included.
    WorkerThreads::setDefault(typed.jobs);
    CliOptions options = withRealPaths(typed);
    if (!options.filesFrom.empty()) {
        try {
            std::vector<std::string>& into = options.command == CliOptions::Command::Show ? options.files : options.paths;
            for (const std::string& path : CliTargets::readList(options.filesFrom, options.nullSeparated, m_console.in))
                into.push_back(realNativePath(path));
        } catch (const std::exception& error) {
            writeErrorMessage(m_console.err, runTexts().collectionFailed, Failure::of(error),
                              m_console.errorIsTerminal);
            return ExitFailure;
        }
        options.folder = options.paths.size() == 1 ? realFolder(options.paths.front()) : std::string();
    }
    switch (options.command) {
    case CliOptions::Command::List:
        return list(options);
    case CliOptions::Command::Show:
        return show(options);
    case CliOptions::Command::Change:
        return options.dryRun ? dryRun(options) : change(options);
    case CliOptions::Command::Undo:
    {
        CliUndo undo(m_console);
        undo.setJson(options.json);
        undo.setQuiet(options.quiet);
        undo.setProgressShown(options.progress);
        if (options.undoList)
            return undo.list();
        return options.undoLast ? undo.runLast() : undo.run(options.undoJournal);
    }
    }
    return ExitUsage;
}

bool CliCommands::collectTargets(const CliOptions& options, PathArray& TargetFiles)
{
    Failure failure;
    if (!CliTargets::collect(options, options.paths, TargetFiles, failure)) {
        m_console.out.flush();
        writeErrorMessage(m_console.err, runTexts().collectionFailed, failure, m_console.errorIsTerminal);
        return false;
    }
    return true;
}

int CliCommands::list(const CliOptions& options)
{
    // Each path is printed as soon as the walk has it, in the walk's order.
    Failure failure;
    const bool collected = CliTargets::collect(
        options, options.paths,
        [this, &options](std::string_view path) {
            if (options.json)
                m_console.out << "{\"type\": \"file\", \"path\": " << JsonText::quoted(path) << "}\n";
            else if (options.nullSeparated)
                m_console.out << path << '\0';
            else
                m_console.out << TerminalText::shown(path, m_console.outputIsTerminal) << '\n';
            return outputTakes();
        },
        failure);
    if (!collected) {
        m_console.out.flush();
        writeErrorMessage(m_console.err, runTexts().collectionFailed, failure, m_console.errorIsTerminal);
        return ExitFailure;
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
                m_console.out << "{\"type\": \"file\", \"path\": " << JsonText::quoted(path) << ", \"attributes\": \""
                              << AttributeLetters::format(attributes & AttributeBits::All) << "\"}\n";
            else
                m_console.out << AttributeLetters::format(attributes) << "  "
                              << TerminalText::shown(path, m_console.outputIsTerminal) << '\n';
            if (!outputTakes())
                break;
        } catch (const std::exception& error) {
            m_console.out.flush();
            m_console.err << TerminalText::shown(path, m_console.errorIsTerminal) << ": "
                          << TerminalText::shown(failureReason(Failure::of(error)), m_console.errorIsTerminal) << '\n';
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
    writeErrorMessage(m_console.err, runTexts().outputFailed,
                      Failure(runTexts().standardOutput, Failure::Operation::Write, Failure::Reason::Described,
                              systemError, m_outputError),
                      m_console.errorIsTerminal);
    return ExitFailure;
}

int CliCommands::dryRun(const CliOptions& options)
{
    PathArray targets;
    if (!collectTargets(options, targets))
        return ExitFailure;
    // A preview that could not be written says so, as list does.
    return finishOutput(CliDryRun(m_console).run(options, targets));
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
    writeErrorMessage(m_console.err, runTexts().destinationRefused,
                      Failure(destination, Failure::Operation::CopyInto, error.value(), error.message()),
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
    host.setQuiet(options.quiet);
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

void CliCommands::writeCounts(const CliChangeRunHost& host)
{
    if (m_json) {
        m_console.out << "{\"type\": \"summary\", \"written\": " << host.writtenCount()
                      << ", \"already_as_asked\": " << host.alreadyAsAskedCount()
                      << ", \"failed\": " << host.failures().size() << "}\n";
        return;
    }
    const CliTexts& text = runTexts();
    m_console.out << text.changedCount << host.writtenCount() << '\n'
                  << text.alreadyAsAskedCount << host.alreadyAsAskedCount() << '\n'
                  << text.failedCount << host.failures().size() << '\n';
}

int CliCommands::change(const CliOptions& options)
{
    ChangeRunRequest request;
    // Full paths, as list prints them; a copy is named after the folder
    // itself, so copy mode needs its own name, not "." or "..".
    request.folder = options.folder;
    if (!options.folder.empty() && FileSystemService().folderexists(options.folder)) {
        // One folder: the run's collector takes its files; --tree (which copy
        // mode implies) says whether it goes below FOLDER.
        request.filter = FileFilter{options.extension, static_cast<std::int16_t>(options.filterBits),
                                    options.exactMatch, options.wholeTree};
    } else if (!options.copyMode) {
        // Files and folders by name: the targets are found first, all of
        // them, as a drop on the window's list gives its files.
        PathArray named = makePathArray();
        if (!collectTargets(options, named))
            return ExitFailure;
        request.chosenFiles.reserve(named.size());
        for (const std::string_view path : named)
            request.chosenFiles.emplace_back(path);
    } else {
        request.filter = FileFilter{options.extension, static_cast<std::int16_t>(options.filterBits),
                                    options.exactMatch, options.wholeTree};
    }
    request.change = options.change;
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
    std::unique_ptr<ChangeJournal> journal;
    if (!options.journal.empty()) {
        try {
            journal = std::make_unique<ChangeJournal>(options.journal);
        } catch (const Failure& error) {
            m_console.err << TerminalText::shown(options.journal, m_console.errorIsTerminal) << ": "
                          << TerminalText::shown(failureTextAfterPath(error), m_console.errorIsTerminal) << '\n';
            return ExitFailure;
        }
    }
    // Without --journal the run is kept in the state folder for undo --last,
    // as far as that folder can be written.
    KeptRunJournal kept;
    const std::string start = options.copyMode ? options.copyDestination : startOf(options);
    std::optional<JournalingChangeRunHost> journalingHost;
    if (journal)
        journalingHost.emplace(m_console, options.assumeYes, *journal, start, options.change);
    else
        journalingHost.emplace(m_console, options.assumeYes, kept, start, options.change);
    CliChangeRunHost& host = *journalingHost;
    host.setCopyMode(options.copyMode);
    host.setQuiet(options.quiet);
    host.setVerbose(options.verbose);
    host.setJson(options.json);
    m_json = options.json;
    host.setProgressShown(options.progress);
    request.recorder = journal ? static_cast<ChangeRecorder*>(journal.get()) : &kept;
    // From here on SIGINT, SIGTERM and SIGHUP end the run as a failure does.
    Interruption::install();
    request.interruption = &Interruption::flag();
    const ChangeRunResult result = ChangeRun(host, TargetFiles, FolderList, collector).run(request);
    if (journal && journal->recorded() > 0) {
        // Whatever the run came to, what it noted goes on disk before the
        // program ends.
        try {
            journal->sync();
        } catch (const Failure& error) {
            writeErrorMessage(m_console.err, runTexts().journalNotSaved, error,
                              m_console.errorIsTerminal);
            return ExitFailure;
        }
    }

    if (result.interruptedBy != 0) {
        // What the run changed before the signal, said as a finished run says it.
        if (host.writtenCount() + host.alreadyAsAskedCount() > 0 || !host.failures().empty()) {
            writeCounts(host);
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
    const bool failed = !host.failures().empty() || !result.keptLeft.empty();
    // Quiet, a run that went well says nothing.
    if (!options.quiet || failed)
        writeCounts(host);
    if (options.copyMode && options.json) {
        m_console.out << "{\"type\": \"copy\", \"destination\": " << JsonText::quoted(result.DestinationFolder)
                      << ", \"not_copied\": " << result.leftOutOfCopy.size() << "}\n";
    } else if (options.copyMode && (!options.quiet || failed)) {
        m_console.out << text.copyDestination << result.DestinationFolder << '\n';
        if (!result.leftOutOfCopy.empty())
            m_console.out << text.notCopiedCount << result.leftOutOfCopy.size() << '\n';
        if (!result.copiedWithoutSystem.empty())
            m_console.out << text.withoutSystemCount << result.copiedWithoutSystem.size() << '\n';
    }
    const int exitCode = finishOutput(failed ? ExitFailure : ExitSuccess);
    for (const Failure& failure : host.failures())
        m_console.err << TerminalText::shown(failureText(failure), m_console.errorIsTerminal) << '\n';
    // FIFOs, devices and sockets have no copy to change: named, not dropped in silence.
    for (const std::string& path : result.leftOutOfCopy)
        m_console.err << TerminalText::shown(path, m_console.errorIsTerminal) << ": " << text.leftOutOfCopy << '\n';
    // Copies that their system attribute would have made something else than a file: named with why.
    for (const CopyReport::WithoutSystem& copied : result.copiedWithoutSystem)
        m_console.err << TerminalText::shown(copied.path, m_console.errorIsTerminal) << ": "
                      << fill(text.copiedWithoutSystem, {text.wouldBeSpecial[static_cast<int>(copied.wouldBe)]})
                      << '\n';
    m_console.err.flush();
    return exitCode;
}

} // namespace nerika::cli
