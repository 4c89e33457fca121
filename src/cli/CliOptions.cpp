#include "cli/CliOptions.h"

#include <ostream>
#include <string_view>

#include <CLI/CLI.hpp>

#include "attribute_change/AttributeLetters.h"
#include "platform/NativePath.h"
#include "platform/PathParts.h"

namespace nerika::cli {

namespace {

constexpr const char* LettersHelp =
    "LETTERS: R (読み取り専用 read-only), H (隠しファイル hidden), S (システム system), "
    "A (アーカイブ archive), in any order and case, e.g. HS or rA.";

constexpr const char* Footer = R"(Commands and options:
  list   [--ext EXT] [--filter LETTERS] [--exact] [--tree] [--json | -0] FOLDER
         Prints the full path of every file of FOLDER that passes the filter, one a line.
  show   [--json] FILE...
         Prints each file's attributes as R, H, S, A or - in that order, two spaces and its path.
  change [--ext EXT] [--filter LETTERS] [--exact] [--tree]
         [--set LETTERS] [--clear LETTERS] [--no-keep] [--copy-to DEST] [--yes]
         [--dry-run [--json]] [--journal FILE] FOLDER
         Collects the files as list does, shows them and their count, asks for confirmation
         and changes their attributes; then says how many were changed and how many failed,
         with each failed path and why. When the files cannot all be collected (as when list
         fails), nothing is changed.
  undo   FILE
         Puts every file of the journal FILE back as it was before the run that wrote it,
         newest first. A file that was changed again since the run in any way (a bit, its
         permission, its attribute record's bytes, or another file put in its place) is not
         touched and is named; a file already back as it was is left alone, so undoing twice
         does nothing the second time. Only a journal that its reader could have written is
         read: a regular file of the reader's own (or root's) that no one else can write,
         beginning with the header of a journal; a line naming a path outside its run's
         folder is named and not followed.

  --ext EXT          only files whose extension is EXT, in any case; leading dots are dropped
                     (".txt" is "txt"); without it every extension passes.
  --filter LETTERS   attribute filter: files that have at least one of the attributes
                     (with --exact: exactly these of the four). Without it every file passes;
                     --exact alone selects the files that have no attribute at all.
  --exact            exact match for --filter instead of partial match.
  --tree             the whole tree below FOLDER, not only the files directly in it.
  --set LETTERS      attributes to set.
  --clear LETTERS    attributes to clear; an attribute in both --set and --clear is set.
  --no-keep          clear every attribute that --set does not name, instead of leaving the
                     attributes without --set or --clear as each file has them.
  --copy-to DEST     copy mode: copy FOLDER with its whole tree into DEST/NAME (NAME is FOLDER's
                     own name, "Drive" for a root; made when missing), then change the copies
                     of the files that pass the filter instead of the originals. Implies --tree.
                     When the change is not confirmed, DEST/NAME is removed again if this run
                     made it. DEST and FOLDER must not lie inside one another.
  --yes              change without asking. Without a terminal on standard input, change
                     changes nothing unless --yes is given.
  --dry-run          change nothing: print for every target its attributes now and after the
                     run ("-H-A -> RH-A  path"), then how many would change and how many are
                     already as asked. Nothing is copied, even with --copy-to.
  --journal FILE     just before each file is changed, append its path and state (the four
                     attributes, the permission, the attribute record's bytes) to FILE, one
                     JSON object a line, on disk every 1,000 files and at the end;
                     `undo FILE` puts them back. In copy mode the copies are journaled.
                     FILE is made new, readable by its owner alone; an existing FILE is
                     appended to only when it is a journal of the same user that no one else
                     can write.
  --json             list, show, change --dry-run: one JSON object a line, such as
                     {"path": "/a/b.txt", "attributes": "RH-A"}. Paths are UTF-8; a byte that
                     is not valid UTF-8 is written as \udcXX (XX the byte in hex), which undo
                     and Python's os.fsencode read back as the same byte.
  -0, --null         list: a NUL after each path instead of a line break (as find -print0).
  --version          prints the program's version.

A file whose lock another program holds is asked for again for up to 5 seconds; then it
is reported as in use, with its reason, and the run goes on with the other files.

On a terminal, control characters in names are shown escaped (\n, \t, \033, \\ ...);
into a pipe or a file names are written as they are. The confirmation list and its count
are written where the question is asked (standard error), never to standard output.

LETTERS: R (読み取り専用, read-only), H (隠しファイル, hidden), S (システム, system),
A (アーカイブ, archive), any of them in any order and case.

Exit status: 0 when everything went well, 1 when anything failed or nothing was changed
because the change was not confirmed, 2 on a usage error.)";

// The options that list and change share.
struct FilterTexts {
    std::string extension;
    std::string filter;
};

void addFilterOptions(CLI::App& command, CliOptions& options, FilterTexts& texts, bool withFolder = true)
{
    command.add_option("--ext", texts.extension, "only files with this extension (any case; leading dots dropped)")
        ->type_name("EXT");
    command.add_option("--filter", texts.filter, "attribute filter: files with at least one of these attributes")
        ->type_name("LETTERS");
    command.add_flag("--exact", options.exactMatch, "exact match: files with exactly the --filter attributes");
    command.add_flag("--tree", options.wholeTree, "the whole tree below FOLDER");
    if (withFolder)
        command.add_option("FOLDER", options.folder, "the folder to collect the files from")->required();
}

// A letters option turned into bits; false (with the message written) when it
// holds anything but the four letters.
bool lettersToBits(const char* optionName, const std::string& letters, std::uint32_t& bits, std::ostream& err)
{
    const std::optional<std::uint32_t> parsed = AttributeLetters::parse(letters);
    if (!parsed) {
        err << optionName << ": 属性は R, H, S, A の文字で指定してください: " << letters << "\n"
            << "Run with --help for more information.\n";
        return false;
    }
    bits = *parsed;
    return true;
}

} // namespace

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

    CLI::App app("ネリカ: changes the read-only, hidden, system and archive attributes of many files at once.",
                 "nerika-cli");
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string("nerika-cli ") + NERIKA_VERSION, "print the program's version");

    CLI::App* list = app.add_subcommand("list", "print the files of FOLDER that pass the filter");
    addFilterOptions(*list, options, filterTexts, false);
    CLI::Option* listJson = list->add_flag("--json", options.json, "one JSON object a line");
    list->add_flag("-0,--null", options.nullSeparated, "a NUL after each path (as find -print0)")->excludes(listJson);
    list->add_option("FOLDER", options.folder, "the folder to collect the files from")->required();
    list->footer(LettersHelp);

    CLI::App* show = app.add_subcommand("show", "print the attributes of each FILE");
    show->add_flag("--json", options.json, "one JSON object a line");
    show->add_option("FILE", options.files, "the files to show")->required();

    CLI::App* change = app.add_subcommand("change", "change the attributes of the files of FOLDER that pass the filter");
    addFilterOptions(*change, options, filterTexts);
    change->add_option("--set", setText, "attributes to set")->type_name("LETTERS");
    change->add_option("--clear", clearText, "attributes to clear (--set wins where both name one)")
        ->type_name("LETTERS");
    change->add_flag("--no-keep", noKeep, "clear every attribute that --set does not name");
    change->add_option("--copy-to", options.copyDestination,
                       "copy FOLDER into DEST/NAME first and change the copies (implies --tree)")
        ->type_name("DEST");
    change->add_flag("--yes", options.assumeYes, "change without asking for confirmation");
    CLI::Option* dryRun =
        change->add_flag("--dry-run", options.dryRun, "print what each file would become; change nothing");
    change->add_flag("--json", options.json, "with --dry-run: one JSON object a line")->needs(dryRun);
    change->add_option("--journal", options.journal, "append each file's state to FILE before it is changed")
        ->type_name("FILE")
        ->excludes(dryRun);

    CLI::App* undo = app.add_subcommand("undo", "put the files of a change journal back as they were");
    undo->add_option("FILE", options.undoJournal, "the journal that change --journal wrote")->required();
    change->footer(std::string(LettersHelp) +
                   "\nWithout a terminal on standard input nothing is changed unless --yes is given.");

    app.footer(Footer);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return {std::nullopt, ExitSuccess};
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return {std::nullopt, ExitSuccess};
    } catch (const CLI::ParseError& error) {
        app.exit(error, out, err);
        return {std::nullopt, ExitUsage};
    }

    if (list->parsed())
        options.command = CliOptions::Command::List;
    else if (show->parsed())
        options.command = CliOptions::Command::Show;
    else if (undo->parsed())
        options.command = CliOptions::Command::Undo;
    else
        options.command = CliOptions::Command::Change;

    if (options.command == CliOptions::Command::List || options.command == CliOptions::Command::Change) {
        options.folder = PathParts::normalizeFolder(options.folder);
        options.extension = extensionWithoutLeadingDots(filterTexts.extension);
        if (!lettersToBits("--filter", filterTexts.filter, options.filterBits, err))
            return {std::nullopt, ExitUsage};
    }
    if (options.command == CliOptions::Command::Change) {
        if (!lettersToBits("--set", setText, options.setBits, err) ||
            !lettersToBits("--clear", clearText, options.clearBits, err))
            return {std::nullopt, ExitUsage};
        if (change->count("--journal") > 0 && options.journal.empty()) {
            err << "nerika-cli: --journal: the journal's name is empty\n";
            return {std::nullopt, ExitUsage};
        }
        options.keepOriginal = !noKeep;
        // Copy mode always takes the whole tree, as the window's copy box does.
        options.copyMode = change->count("--copy-to") > 0;
        if (options.copyMode)
            options.wholeTree = true;
    }
    return {std::move(options), ExitSuccess};
}

} // namespace nerika::cli
