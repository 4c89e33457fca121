/*
 * Runs a change in copy mode over one folder's tree. The folder is first made absolute, then the
 * command-line options are translated field by field into one ChangeRunOptions, and ChangeRun does
 * the work with a host that speaks through the console. The outcome it returns is the only thing
 * that decides the exit code.
 */
#include "cli/CliCopyChange.h"

#include <filesystem>
#include <ostream>
#include <string>

#include "cli/AttributeLetters.h"
#include "cli/CliChangeRunHost.h"
#include "file_selection/GetSelectedFileModule.h"
#include "file_selection/PathArray.h"
#include "main_window/ChangeRun.h"

namespace nerika::cli {

namespace {

// The folder as the folder list would hold it: absolute, without "." or
// "..", so that the copy is named after the folder itself.
std::string absoluteFolder(const std::string& folder)
{
    std::error_code error;
#ifdef _WIN32
    const std::filesystem::path given(std::u8string(folder.begin(), folder.end()));
#else
    const std::filesystem::path given(folder);
#endif
    // The error_code overload reports failure without throwing, and the folder then stays as
    // typed. lexically_normal below works on the text alone and follows no link: /data/a/../b
    // becomes /data/b.
    const std::filesystem::path absolute = std::filesystem::absolute(given, error);
    if (error)
        return folder;
#ifdef _WIN32
    const std::u8string text = absolute.lexically_normal().u8string();
    return folderListForm(std::string(text.begin(), text.end()));
#else
    return folderListForm(absolute.lexically_normal().string());
#endif
}

} // namespace

int runCopyChange(const CliOptions& options, CliCommands::Console console)
{
    ChangeRunOptions run;
    run.currentFolder = absoluteFolder(options.folder);
    // Copy mode takes the whole tree, so both flags are set here whatever the options say.
    run.wholeTree = true;
    run.IncludeSubfolders = true;
    run.copyMode = true;
    run.destinationText = options.copyDestination;
    run.attributeSwitches = AttributeLetters::switchValues(options.setBits, options.clearBits);
    run.KeepOriginal = options.keepOriginal;
    run.ExtensionFilter = options.extension;
    run.FilterMask = static_cast<std::int16_t>(options.filterBits);
    run.ExactMatch = options.exactMatch;

    PathArray TargetFiles = makePathArray();
    PathArray FolderList = makePathArray();
    GetSelectedFileModule collector;
    CliChangeRunHost host(console, options.assumeYes);
    const ChangeRunResult result = ChangeRun(host, TargetFiles, FolderList, collector).run(run);

    switch (result.outcome) {
    case ChangeRunOutcome::Changed:
        console.out << "コピー先：" << result.DestinationFolder << '\n';
        console.out.flush();
        return ExitSuccess;
    // An empty selection is a success, though nothing is printed here for it.
    case ChangeRunOutcome::NoTarget:
        return ExitSuccess;
    case ChangeRunOutcome::MissingDestination:
    case ChangeRunOutcome::Cancelled:
    case ChangeRunOutcome::Failed:
        // These outcomes leave the switch for the shared failure return.
        break;
    }
    return ExitFailure;
}

} // namespace nerika::cli
