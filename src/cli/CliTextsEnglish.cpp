// nerika-cli's texts in English: every line of a run under any locale but a Japanese one.

#include "cli/CliTexts.h"

namespace nerika::cli {

const CliTexts EnglishTexts{
    .programDescription = "nerika-cli: changes the read-only, hidden, system and archive attributes of many files at once.",
    .listDescription = "print the files of each PATH that pass the filter",
    .showDescription = "print the attributes of each FILE",
    .changeDescription = "change the attributes of the files of each PATH that pass the filter",
    .undoDescription = "put the files of a change journal back as they were",
    .helpOption = "print this help and exit",
    .versionOption = "print the program's version",
    .extOption = "only files with this extension (any case; leading dots dropped)",
    .filterOption = "attribute filter: files with at least one of these attributes",
    .exactOption = "exact match: files with exactly the --filter attributes",
    .treeOption = "the whole tree below each folder",
    .folderOperand = "the folder to collect the files from",
    .fileOperand = "the files to show",
    .pathOperand = "folders to collect the files from, and files that are targets themselves",
    .filesFromOption = "more paths, read from FILE (- for standard input), one a line",
    .listNullOption = "NUL-separated paths: a NUL after each path written (as find -print0) and between those of --files-from",
    .journalOperand = "the journal that change --journal wrote",
    .undoLastOption = "put back the newest run kept in the state folder that has not been undone (the window's or nerika-cli's)",
    .undoListOption = "list the runs kept in the state folder: when, change, files, folder",
    .jsonOption = "one JSON object a line",
    .nullOption = "--files-from's paths are NUL-separated",
    .setOption = "attributes to set",
    .clearOption = "attributes to clear (--set wins where both name one)",
    .noKeepOption = "clear every attribute that --set does not name",
    .copyToOption = "copy FOLDER into DEST/NAME first and change the copies (implies --tree)",
    .yesOption = "change without asking for confirmation",
    .dryRunOption = "print what each file would become; change nothing",
    .dryRunJsonOption = "JSON Lines: each file's outcome (with --dry-run its forecast), then the summary",
    .journalOption = "append each file's state to FILE before it is changed",
    .quietOption = "only failures, and the summary when something failed",
    .verboseOption = "each file as it is changed: changed, already as asked or failed",
    .jobsOption = "threads for the work (default: the processors this process may use, at most 16; 1: no worker threads)",
    .noProgressOption = "no progress line on the terminal",
    .lettersFooter = "LETTERS: R (read-only), H (hidden), S (system), A (archive), in any order and case, e.g. HS or rA.",
    .changeFooter = "Without a terminal on standard input nothing is changed unless --yes is given.",
    .footer = R"(Commands and options:
  list   [--ext EXT] [--filter LETTERS] [--exact] [--tree] [--json | -0]
         [--files-from FILE] PATH...
         Prints the full path of every file that passes the filter, one a line: of each
         folder PATH its files (with --tree its whole tree's), and each file PATH itself.
  show   [--json] [-0] [--files-from FILE] FILE...
         Prints each file's attributes as R, H, S, A or - in that order, two spaces and its path.
  change [--ext EXT] [--filter LETTERS] [--exact] [--tree]
         [--set LETTERS] [--clear LETTERS] [--no-keep] [--copy-to DEST] [--yes]
         [--dry-run [--json]] [--journal FILE] [-0] [--files-from FILE] PATH...
         Collects the files as list does, shows them and their count, asks for confirmation
         and changes their attributes; then says how many files were changed (written), how
         many were already as asked (nothing written) and how many failed, with each failed
         path and why. When the files cannot all be collected (as when list fails), nothing
         is changed. At least one of --set, --clear and --no-keep is needed.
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
  --tree             the whole tree below each folder, not only the files directly in it.
  PATH               a folder is collected: its files that pass the filter are the targets;
                     a file is a target itself when it passes the same filter (its
                     extension and, with --filter or --exact, its attributes), as a file
                     dropped on the window's list is one. With --copy-to, exactly one FOLDER.
  --files-from FILE  more paths, read from FILE ("-" for standard input), one a line; with
                     -0 NUL-separated, so that any name, one holding a line break too, can be
                     given. Empty lines are skipped.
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
                     run ("-H-A -> RH-A  path"), then how many would change, how many are
                     already as asked and how many would fail: each target's volume is asked
                     what the run would ask of it (a bit its store cannot keep, a volume
                     mounted read-only, a file only its owner may change), and a target that
                     would fail is named with its reason; the exit status is then 1. Nothing
                     is copied, even with --copy-to.
  --journal FILE     just before each file is changed, append its path and state (the four
                     attributes, the permission, the attribute record's bytes) to FILE, one
                     JSON object a line, on disk every 1,000 files and at the end;
                     `undo FILE` puts them back. In copy mode the copies are journaled.
                     FILE is made new, readable by its owner alone; an existing FILE is
                     appended to only when it is a journal of the same user that no one else
                     can write.
  --json             list, show, change (with --dry-run too) and undo: JSON Lines, one object a
                     line, each with its "type" ("file", "target", "result", "copy",
                     "summary"), such as {"type": "file", "path": "/a/b.txt", "attributes":
                     "RH-A"}; the README holds the schema. Paths are UTF-8; a byte that
                     is not valid UTF-8 is written as \udcXX (XX the byte in hex), which undo
                     and Python's os.fsencode read back as the same byte.
  -0, --null         --files-from's paths are NUL-separated; list also writes a NUL after each
                     path instead of a line break (as find -print0).
  -n, -y, -r, -R     short for --dry-run, --yes and (both) --tree.
  -q, --quiet        only failures, and the summary when something failed; the targets
                     are not listed unless the question is asked.
  -v, --verbose      each file as it is changed ("changed  path", "as asked path").
  -j, --jobs N       N threads at once (default: the processors this process may run on,
                     from its affinity mask, at most 16; 1: no worker threads).
  --no-progress      no progress line. On a terminal, standard error shows the phase
                     (collecting, copying, changing), done of total, the rate and the time
                     left, at most ten times a second, and the line is cleared when done.
  --version          prints the program's version.

A file whose lock another program holds is asked for again for up to 5 seconds; then it
is reported as in use, with its reason, and the run goes on with the other files.

Paths: FOLDER, FILE, DEST and the journals may be relative and may run through links;
each is followed once, when the command starts, to the real folder or file it names (as
chmod follows its operands), and every path is shown in full from there (a relative
FOLDER as its full path, a link as the real folder it leads to). Below FOLDER and DEST no
link is ever followed.

On a terminal, control characters in names are shown escaped (\n, \t, \033, \\ ...);
into a pipe or a file names are written as they are. The confirmation list and its count
are written where the question is asked (standard error), never to standard output.

LETTERS: R (read-only), H (hidden), S (system), A (archive), any of them in any order
and case.

Language: Japanese when the first of LC_ALL, LC_MESSAGES and LANG that is set begins
with "ja", English otherwise; every line of a run, the system's error texts included
where the system has them, is in that one language.

Exit status: 0 when everything went well, 1 when anything failed or nothing was changed
because the change was not confirmed, 2 on a usage error.)",
    .helpLabels = {.usage = "Usage",
                   .positionals = "Positionals",
                   .options = "Options",
                   .subcommands = "Commands",
                   .optionsWord = "OPTIONS",
                   .subcommandWord = "COMMAND",
                   .required = "REQUIRED",
                   .needs = "Needs",
                   .excludes = "Excludes",
                   .text = "TEXT"},

    .badLetters = "{}: attributes are given with the letters R, H, S and A: {}",
    .commandRequired = "a command is required: list, show, change or undo",
    .operandRequired = "{} is required",
    .unexpectedArguments = "unexpected arguments: {}",
    .optionNeeds = "{} needs {}",
    .optionExcludes = "{} cannot be given with {}",
    .valueMissing = "{} needs a value",
    .otherUsageError = "{}",
    .nothingToChange = "nothing to change: give --set, --clear or --no-keep",
    .journalNameEmpty = "--journal: the journal's name is empty",
    .undoTakesOne = "undo: give one of FILE, --last and --list",
    .copyTakesOneFolder = "--copy-to copies one FOLDER: name exactly one folder and no --files-from",
    .runWithHelp = "Run with --help for more information.",

    .missingDestination = "The copy destination is not set!",
    .collectionFailed = "The files could not be collected",
    .noTarget = "No file is selected!",
    .cancelled = "Cancelled",
    .copyKept = "The copied files were not removed. Remove them by hand.",
    .keptFilesPutBack = "The files that an interrupted run had kept aside were put back first.",
    .changeFailed = "Changing the attributes failed! The destination or the files may be write-protected.",
    .destinationRefused = "The copy destination cannot be used",
    .copyFailed = "The copy failed",
    .copyNotRemoved = "The copy could not be removed",

    .targetCount = "Files: ",
    .confirmWarning = "*Check: every file in the list will be changed!",
    .confirmQuestion = "Change them? [y/N]: ",
    .noTerminal = "Standard input is not a terminal, so nothing can be asked. Nothing was changed. "
                  "Give --yes to change without asking.",
    .changingPhase = "changing...",

    .collectingPhase = "collecting...",
    .copyingPhase = "copying...",
    .removingPhase = "removing...",
    .puttingBackPhase = "putting back...",
    .undoingPhase = "undoing...",
    .filesPerSecond = "files/s",
    .timeLeft = "left",
    .verboseWritten = "changed  ",
    .verboseAsAsked = "as asked ",

    .changedCount = "Files changed: ",
    .failedCount = "Files failed: ",
    .copyDestination = "Copied to: ",
    .notCopiedCount = "Files not copied: ",
    .leftOutOfCopy = "not copied (FIFOs, devices and sockets cannot be copied)",
    .withoutSystemCount = "Files copied without the system attribute: ",
    .copiedWithoutSystem = "copied without the system attribute (with it, ntfs-3g would show {})",
    .wouldBeSpecial = {"this empty file as a FIFO", "this 1-byte file as a socket", "this file as a device",
                       "this file as a symbolic link"},

    .wouldChangeCount = "Files that would change: ",
    .alreadyAsAskedCount = "Files already as asked: ",
    .wouldFailCount = "Files that would fail: ",

    .changedSince = "not put back: changed since the run",
    .replacedSince = "not put back: replaced by another file since the run",
    .lineRefused = "this line was not put back: line",
    .cannotRestore = "could not be put back",
    .journalUnreadable = "The journal could not be read. Nothing was put back.",
    .restoredCount = "Files put back: ",
    .alreadyBackCount = "Files already as before: ",
    .notRestoredCount = "Files not put back: ",
    .noRunToUndo = "There is no run to undo.",
    .noRunsKept = "No runs are kept.",
    .runFiles = "{} files",
    .runUndone = "(undone)",
    .runNoKeep = "--no-keep",

    .journalFailed = "The journal could not be written. Nothing was changed.",
    .journalNotSaved = "The journal could not be saved to disk",
    .outputFailed = "Writing the output failed",
    .standardOutput = "standard output",
    .writeError = "write error",
    .unknownError = "unknown error",
    .failureWords = &Failure::EnglishWords,
};

} // namespace nerika::cli
