/*
 * Turns the arguments of a run into a CliOptions or an exit code. parseCommandLine picks the
 * language, describes the four commands to CLI11, lets it parse, and then checks what is left to
 * this code: that paths were given, that undo got one choice, that letters are valid and that a
 * change asks for something. CLI11 writes through references into the CliOptions and a few local
 * variables, which therefore have to outlive the parse. A usage error goes to the error stream
 * with the hint about help, and ExitUsage comes back without options.
 */
#include "cli/CliOptions.h"

#include <ostream>
#include <string_view>

#include <CLI/CLI.hpp>

#include "attribute_change/AttributeLetters.h"
#include "cli/CliTexts.h"
#include "platform/NativePath.h"
#include "platform/PathParts.h"

namespace nerika::cli {

namespace {

// The options that list and change share.
struct FilterTexts {
    // Raw texts, turned into options.extension and options.filterBits only after the parse.
    std::string extension;
    std::string filter;
};

// CLI11 keeps references to the bound variables and fills them during app.parse, so `options` and
// `texts` must still exist then. list and change bind the same ones, which works because just one
// command is accepted in a run.
void addFilterOptions(CLI::App& command, CliOptions& options, FilterTexts& texts)
{
    const CliTexts& text = runTexts();
    command.add_option("--ext", texts.extension, text.extOption)->type_name("EXT");
    command.add_option("--filter", texts.filter, text.filterOption)->type_name("LETTERS");
    command.add_flag("--exact", options.exactMatch, text.exactOption);
    command.add_flag("-r,-R,--tree", options.wholeTree, text.treeOption);
}

// PATH... and --files-from: what every command that takes paths shares.
void addPathOptions(CLI::App& command, CliOptions& options, std::vector<std::string>& paths, const char* help)
{
    const CliTexts& text = runTexts();
    command.add_option("--files-from", options.filesFrom, text.filesFromOption)->type_name("FILE");
    // Without dashes in its name, PATH is a positional, and the vector lets it take many values.
    // It is not marked as required, because --files-from alone is enough; parseCommandLine refuses
    // a command line that has neither.
    command.add_option("PATH", paths, help)->type_name("");
}

// CLI11's help in the run's language.
void labelHelp(CLI::App& app)
{
    // A subcommand takes over the program's formatter as a shared object, so labelling it once on
    // the program reaches the help of the commands too.
    const CliTexts::HelpLabels& labels = runTexts().helpLabels;
    const std::shared_ptr<CLI::FormatterBase> formatter = app.get_formatter();
    formatter->label("Usage", labels.usage);
    formatter->label("Positionals", labels.positionals);
    formatter->label("Options", labels.options);
    formatter->label("Subcommands", labels.subcommands);
    formatter->label("OPTIONS", labels.optionsWord);
    formatter->label("SUBCOMMAND", labels.subcommandWord);
    formatter->label("REQUIRED", labels.required);
    formatter->label("Needs", labels.needs);
    formatter->label("Excludes", labels.excludes);
    formatter->label("TEXT", labels.text);
}

// The part of `text` after `marker`, or "" when it has none.
std::string_view after(std::string_view text, std::string_view marker)
{
    const std::size_t at = text.find(marker);
    return at == std::string_view::npos ? std::string_view() : text.substr(at + marker.size());
}

// CLI11's complaint in the run's language: the kinds of error that a user
// meets are told with the table's texts, anything else as CLI11 says it.
std::string usageErrorText(const CLI::ParseError& error)
{
    // The error's type picks the branch, and CLI11's English wording is then cut up for the parts
    // to insert. A message worded differently falls through to otherUsageError at the end, so a
    // change of wording in CLI11 costs the translation but not the message.
    const CliTexts& text = runTexts();
    const std::string_view what = error.what();
    const bool needsOther = dynamic_cast<const CLI::RequiresError*>(&error) != nullptr;
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        // Has to come before the next test: "A subcommand is required" ends in " is required" as
        // well, and would be reported as an operand named "A subcommand".
        if (what.starts_with("A subcommand") || what.find("subcommand") != std::string_view::npos)
            return text.commandRequired;
        if (what.ends_with(" is required"))
            return fill(text.operandRequired, {what.substr(0, what.size() - std::string_view(" is required").size())});
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        // From "The following argument was not expected: x" this keeps "x".
        if (const std::string_view extras = after(what, "expected: "); !extras.empty())
            return fill(text.unexpectedArguments, {extras});
    } else if (needsOther || dynamic_cast<const CLI::ExcludesError*>(&error)) {
        // The option names stand on either side of the marker: "--verbose excludes --quiet" gives
        // "--verbose" and "--quiet".
        const std::string_view marker = needsOther ? " requires " : " excludes ";
        const std::size_t at = what.find(marker);
        if (at != std::string_view::npos)
            return fill(needsOther ? text.optionNeeds : text.optionExcludes,
                        {what.substr(0, at), what.substr(at + marker.size())});
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // A text shaped like "--ext: 1 required EXT missing" gives "--ext"; other mismatches lack
        // one of the two marks and are told as CLI11 words them.
        const std::size_t colon = what.find(':');
        if (colon != std::string_view::npos && what.find(" required ") != std::string_view::npos)
            return fill(text.valueMissing, {what.substr(0, colon)});
    }
    // Errors of other types end here too, such as a --jobs value outside its range, with CLI11's
    // own text inside the translated sentence.
    return fill(text.otherUsageError, {what});
}

// A letters option turned into bits; false (with the message written) when it
// holds anything but the four letters.
bool lettersToBits(const char* optionName, const std::string& letters, std::uint32_t& bits, std::ostream& err)
{
    // `bits` is written only on success, so after a failure it still holds its former value.
    const std::optional<std::uint32_t> parsed = AttributeLetters::parse(letters);
    if (!parsed) {
        err << fill(runTexts().badLetters, {optionName, letters}) << '\n' << runTexts().runWithHelp << '\n';
        return false;
    }
    bits = *parsed;
    return true;
}

} // namespace

// "..txt" becomes "txt" and "tar.gz" stays as it is; a text of dots alone, or an empty one, gives
// "".
std::string extensionWithoutLeadingDots(const std::string& text)
{
    const std::size_t first = text.find_first_not_of('.');
    return first == std::string::npos ? std::string() : text.substr(first);
}

CliParseResult parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CliOptions options;
    FilterTexts filterTexts;
    std::string setText;
    std::string clearText;
    bool noKeep = false;

    // Comes before anything is described to CLI11: the descriptions are handed over as the options
    // are added, so a later choice would leave them in the former language.
    chooseRunLanguage(languageOfEnvironment());
    const CliTexts& text = runTexts();

    CLI::App app(text.programDescription, "nerika-cli");
    labelHelp(app);
    // Options are grouped under the default group's name, which the
    // commands take over from the program.
    app.option_defaults()->group(text.helpLabels.options);
    // Set before the commands are added, because a new subcommand copies its parent's help flag,
    // names and description included.
    app.set_help_flag("-h,--help", text.helpOption);
    // At least one and at most one command, which is why the last `else` after the parse can take
    // Change for granted.
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string("nerika-cli ") + NERIKA_VERSION, text.versionOption);
    bool noProgress = false;
    // The habits that every command takes.
    const auto addHabits = [&](CLI::App& command) {
        CLI::Option* quiet = command.add_flag("-q,--quiet", options.quiet, text.quietOption);
        // --quiet has to exist first, as its option pointer is needed here. CLI11 makes the
        // exclusion mutual, so the order on the command line does not matter.
        command.add_flag("-v,--verbose", options.verbose, text.verboseOption)->excludes(quiet);
        // The range is checked on given values only. `-j 0` is refused, while leaving the option
        // out keeps the default 0, which stands for a count taken from the processors.
        command.add_option("-j,--jobs", options.jobs, text.jobsOption)
            ->type_name("N")
            ->check(CLI::Range(1u, 1024u));
        command.add_flag("--no-progress", noProgress, text.noProgressOption);
    };

    CLI::App* list = app.add_subcommand("list", text.listDescription);
    addFilterOptions(*list, options, filterTexts);
    addHabits(*list);
    CLI::Option* listJson = list->add_flag("--json", options.json, text.jsonOption);
    // For list, -0 also shapes the output and so collides with --json. In show and change it only
    // tells how --files-from is separated, and the two may go together.
    list->add_flag("-0,--null", options.nullSeparated, text.listNullOption)->excludes(listJson);
    addPathOptions(*list, options, options.paths, text.pathOperand);
    list->footer(text.lettersFooter);

    CLI::App* show = app.add_subcommand("show", text.showDescription);
    show->add_flag("--json", options.json, text.jsonOption);
    addHabits(*show);
    show->add_flag("-0,--null", options.nullSeparated, text.nullOption);
    // show's operands go to options.files, not options.paths, so the check for missing paths below
    // has to look at both.
    addPathOptions(*show, options, options.files, text.fileOperand);

    CLI::App* change = app.add_subcommand("change", text.changeDescription);
    addFilterOptions(*change, options, filterTexts);
    addHabits(*change);
    change->add_flag("-0,--null", options.nullSeparated, text.nullOption);
    addPathOptions(*change, options, options.paths, text.pathOperand);
    change->add_option("--set", setText, text.setOption)->type_name("LETTERS");
    change->add_option("--clear", clearText, text.clearOption)->type_name("LETTERS");
    change->add_flag("--no-keep", noKeep, text.noKeepOption);
    change->add_option("--copy-to", options.copyDestination, text.copyToOption)->type_name("DEST");
    change->add_flag("-y,--yes", options.assumeYes, text.yesOption);
    CLI::Option* dryRun = change->add_flag("-n,--dry-run", options.dryRun, text.dryRunOption);
    change->add_flag("--json", options.json, text.dryRunJsonOption);
    // A dry run changes no file, so there is no earlier state to journal.
    change->add_option("--journal", options.journal, text.journalOption)->type_name("FILE")->excludes(dryRun);

    CLI::App* undo = app.add_subcommand("undo", text.undoDescription);
    addHabits(*undo);
    undo->add_flag("--json", options.json, text.jsonOption);
    undo->add_option("FILE", options.undoJournal, text.journalOperand);
    undo->add_flag("--last", options.undoLast, text.undoLastOption);
    undo->add_flag("--list", options.undoList, text.undoListOption);
    change->footer(std::string(text.lettersFooter) + "\n" + text.changeFooter);

    app.footer(text.footer);
    // Each command's own help flag is made before the group takes.
    for (CLI::App* command : {list, show, change, undo}) {
        command->get_help_ptr()->group(text.helpLabels.options);
        command->group(text.helpLabels.subcommands);
    }

    // CallForHelp and CallForVersion derive from ParseError, so their handlers must stand before
    // its handler or they would never be reached.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // help() passes on to the command that was parsed, so `change --help` prints the help of
        // change.
        const std::string help = app.help();
        out << help;
        if (!help.empty() && help.back() != '\n')
            out << '\n';
        return {std::nullopt, ExitSuccess};
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return {std::nullopt, ExitSuccess};
    } catch (const CLI::ParseError& error) {
        // A subcommand's own --help arrives here as well.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return {std::nullopt, app.exit(error, out, err)};
        err << usageErrorText(error) << '\n' << text.runWithHelp << '\n';
        return {std::nullopt, ExitUsage};
    }

    // The flag can only switch something on, so it fills a local variable that is turned round
    // here.
    options.progress = !noProgress;
    if (list->parsed())
        options.command = CliOptions::Command::List;
    else if (show->parsed())
        options.command = CliOptions::Command::Show;
    else if (undo->parsed())
        options.command = CliOptions::Command::Undo;
    else
        options.command = CliOptions::Command::Change;

    // Paths come as operands, from --files-from, or both.
    if (options.command != CliOptions::Command::Undo && options.paths.empty() && options.files.empty()
        && options.filesFrom.empty()) {
        err << fill(text.operandRequired, {"PATH"}) << '\n' << text.runWithHelp << '\n';
        return {std::nullopt, ExitUsage};
    }
    // Exactly one of three may be given: `undo FILE --last` adds up to 2 and a bare `undo` to 0,
    // and both are refused. FILE is counted by its presence, so an empty name counts as given.
    if (options.command == CliOptions::Command::Undo
        && (undo->count("FILE") > 0 ? 1 : 0) + (options.undoLast ? 1 : 0) + (options.undoList ? 1 : 0) != 1) {
        err << text.undoTakesOne << '\n' << text.runWithHelp << '\n';
        return {std::nullopt, ExitUsage};
    }
    if (options.command == CliOptions::Command::List || options.command == CliOptions::Command::Change) {
        // With two paths, or with --files-from, `folder` stays empty; copy mode relies on that
        // below to refuse anything but one folder.
        if (options.paths.size() == 1 && options.filesFrom.empty())
            options.folder = PathParts::normalizeFolder(options.paths.front());
        options.extension = extensionWithoutLeadingDots(filterTexts.extension);
        if (!lettersToBits("--filter", filterTexts.filter, options.filterBits, err))
            return {std::nullopt, ExitUsage};
    }
    if (options.command == CliOptions::Command::Change) {
        // The `||` stops at the first bad option, so wrong letters in both --set and --clear bring
        // one message, about --set.
        if (!lettersToBits("--set", setText, options.change.set, err) ||
            !lettersToBits("--clear", clearText, options.change.clear, err))
            return {std::nullopt, ExitUsage};
        // An empty journal name means "no journal" later on, so `--journal ""` would run without
        // one unnoticed. Only count() can tell it from an option that was left out.
        if (change->count("--journal") > 0 && options.journal.empty()) {
            err << text.journalNameEmpty << '\n' << text.runWithHelp << '\n';
            return {std::nullopt, ExitUsage};
        }
        // Has to be set, like both sets of bits above, before asksNothing() judges the change.
        options.change.keep = !noKeep;
        // Nothing to set and nothing to clear asks for nothing, unless
        // --no-keep asks to clear everything.
        if (options.change.asksNothing()) {
            err << text.nothingToChange << '\n' << text.runWithHelp << '\n';
            return {std::nullopt, ExitUsage};
        }
        // Copy mode always takes the whole tree, as the window's copy box does.
        options.copyMode = change->count("--copy-to") > 0;
        // The presence of --copy-to decides, not its text: an empty DEST still means copy mode,
        // and copyDestination is passed on as given.
        if (options.copyMode)
            options.wholeTree = true;
        // A copy is made of one folder.
        if (options.copyMode && options.folder.empty()) {
            err << text.copyTakesOneFolder << '\n' << text.runWithHelp << '\n';
            return {std::nullopt, ExitUsage};
        }
    }
    // The move is written out because `options` goes into the optional inside the result; the bare
    // name would copy its strings and vectors.
    return {std::move(options), ExitSuccess};
}

} // namespace nerika::cli
