#include "cli/CliCommands.h"

#include <exception>
#include <istream>
#include <ostream>
#include <utility>

#include "attribute_change/AttributeMasks.h"
#include "cli/AttributeLetters.h"
#include "cli/CliChangeRun.h"
#include "cli/CliCopyChange.h"
#include "file_selection/GetSelectedFileModule.h"
#include "file_selection/PathArray.h"
#include "platform/FileSystemService.h"

namespace nerika::cli {

namespace {

constexpr const char* SelectionFailed = "ファイルの選択に失敗しました";
constexpr const char* NoTarget = "ファイルが選択されていません！";
constexpr const char* Cancelled = "処理を中止しました";
constexpr const char* Warning = "*要確認：リストのファイルすべてが変更対象です！";
constexpr const char* NoTerminal =
    "標準入力が端末ではないため確認できません。何も変更しませんでした。確認せずに変更するには --yes を付けてください。";

std::string reasonOf(const std::exception& error)
{
    if (const auto* fileSystemError = dynamic_cast<const FileSystemError*>(&error)) {
        if (!fileSystemError->reason().empty())
            return fileSystemError->reason();
    }
    return error.what();
}

bool isYes(std::string answer)
{
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ' || answer.back() == '\t'))
        answer.pop_back();
    const std::size_t first = answer.find_first_not_of(" \t");
    answer = first == std::string::npos ? std::string() : answer.substr(first);
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

} // namespace

CliCommands::CliCommands(Console console)
    : m_console(console)
{
}

int CliCommands::run(const CliOptions& options)
{
    switch (options.command) {
    case CliOptions::Command::List:
        return list(options);
    case CliOptions::Command::Show:
        return show(options);
    case CliOptions::Command::Change:
        return change(options);
    }
    return ExitUsage;
}

bool CliCommands::collectTargets(const CliOptions& options, std::vector<std::string>& targets)
{
    PathArray TargetFiles = makePathArray();
    PathArray FolderList = makePathArray();
    GetSelectedFileModule collector;
    const bool collected = collector.CollectSelectedFiles(options.folder, TargetFiles, FolderList, options.extension,
                                                          static_cast<std::int16_t>(options.filterBits),
                                                          options.wholeTree, options.exactMatch);
    if (!collected) {
        m_console.err << SelectionFailed << "\n";
        return false;
    }
    targets.clear();
    targets.reserve(static_cast<std::size_t>(collector.FileCount));
    for (std::int32_t i = 0; i < collector.FileCount; ++i)
        targets.push_back(std::move(TargetFiles[static_cast<std::size_t>(i)]));
    return true;
}

int CliCommands::list(const CliOptions& options)
{
    std::vector<std::string> targets;
    if (!collectTargets(options, targets))
        return ExitFailure;
    for (const std::string& path : targets)
        m_console.out << path << '\n';
    m_console.out.flush();
    return m_console.out ? ExitSuccess : ExitFailure;
}

int CliCommands::show(const CliOptions& options)
{
    int exitCode = ExitSuccess;
    const FileSystemService fileSystem;
    for (const std::string& path : options.files) {
        try {
            const File file = fileSystem.getfile(path);
            const std::uint32_t attributes = file.Attributes();
            m_console.out << AttributeLetters::format(attributes) << "  " << path << '\n';
        } catch (const std::exception& error) {
            m_console.out.flush();
            m_console.err << path << ": " << reasonOf(error) << '\n';
            exitCode = ExitFailure;
        }
    }
    m_console.out.flush();
    return exitCode;
}

bool CliCommands::confirm(const CliOptions& options, const std::vector<std::string>& targets)
{
    std::ostream& out = m_console.out;
    for (const std::string& path : targets)
        out << path << '\n';
    out << "ファイル数：" << targets.size() << '\n' << Warning << '\n';
    out.flush();

    if (options.assumeYes)
        return true;
    if (!m_console.inputIsTerminal) {
        m_console.err << NoTerminal << '\n';
        return false;
    }
    m_console.err << "変更しますか？ [y/N]: " << std::flush;
    std::string answer;
    if (std::getline(m_console.in, answer) && isYes(answer))
        return true;
    m_console.err << Cancelled << '\n';
    return false;
}

void CliCommands::drawProgress(std::size_t index, std::size_t total)
{
    if (!m_console.errorIsTerminal)
        return;
    // About a hundred steps, whatever the number of files.
    const std::size_t step = total / 100 + 1;
    if (index != total && index % step != 0)
        return;
    m_console.err << "\r変更中… " << index << " / " << total;
    if (index == total)
        m_console.err << '\n';
    m_console.err.flush();
}

int CliCommands::change(const CliOptions& options)
{
    if (options.copyMode)
        return runCopyChange(options, m_console);

    const AttributeMasks masks =
        AttributeMasks::fromSwitches(AttributeLetters::switchValues(options.setBits, options.clearBits));

    std::vector<std::string> targets;
    if (!collectTargets(options, targets))
        return ExitFailure;
    if (targets.empty()) {
        m_console.out << NoTarget << '\n';
        return ExitSuccess;
    }
    if (!confirm(options, targets))
        return ExitFailure;

    CliChangeRun changeRun(masks, options.keepOriginal);
    changeRun.run(targets, [this](std::size_t index, std::size_t total) { drawProgress(index, total); });

    m_console.out << "変更したファイル数：" << changeRun.changedCount() << '\n'
                  << "失敗したファイル数：" << changeRun.failures().size() << '\n';
    m_console.out.flush();
    for (const CliChangeRun::Failure& failure : changeRun.failures())
        m_console.err << failure.path << ": " << failure.reason << '\n';
    return changeRun.failures().empty() ? ExitSuccess : ExitFailure;
}

} // namespace nerika::cli
