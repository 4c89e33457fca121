#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "change_run/ChangeRunMessage.h"
#include "cli/CliLanguage.h"
#include "platform/Failure.h"

namespace nerika::cli {

// Every text that nerika-cli shows, one table per language (CliTextsEnglish,
// CliTextsJapanese); a run speaks one of them from its first line to its
// last. A "{}" in a text is filled by fill(), in order. Labels of counts end
// where the number follows.
struct CliTexts {
    // --help: the program, its commands and their options.
    const char* programDescription;
    const char* listDescription;
    const char* showDescription;
    const char* changeDescription;
    const char* undoDescription;
    const char* helpOption;
    const char* versionOption;
    const char* extOption;
    const char* filterOption;
    const char* exactOption;
    const char* treeOption;
    const char* folderOperand;
    const char* fileOperand;
    const char* pathOperand;
    const char* filesFromOption;
    const char* listNullOption;
    const char* journalOperand;
    const char* undoLastOption;
    const char* undoListOption;
    const char* jsonOption;
    const char* nullOption;
    const char* setOption;
    const char* clearOption;
    const char* noKeepOption;
    const char* copyToOption;
    const char* yesOption;
    const char* dryRunOption;
    const char* dryRunJsonOption;
    const char* journalOption;
    const char* quietOption;
    const char* verboseOption;
    const char* jobsOption;
    const char* noProgressOption;
    const char* lettersFooter;
    const char* changeFooter;
    const char* footer;
    // The headings and words of CLI11's help.
    struct HelpLabels {
        const char* usage;
        const char* positionals;
        const char* options;
        const char* subcommands;
        const char* optionsWord;
        const char* subcommandWord;
        const char* required;
        const char* needs;
        const char* excludes;
        const char* text;
    } helpLabels;

    // Usage errors (exit status 2), CLI11's own included.
    const char* badLetters;          // option, what was given
    const char* commandRequired;
    const char* operandRequired;     // what is missing
    const char* unexpectedArguments; // the arguments
    const char* optionNeeds;         // option, the option it needs
    const char* optionExcludes;      // option, the option it excludes
    const char* valueMissing;        // option
    const char* otherUsageError;     // CLI11's text
    const char* nothingToChange;
    const char* journalNameEmpty;
    // undo without FILE, --last or --list, or with more than one of them.
    const char* undoTakesOne;
    const char* copyTakesOneFolder;
    const char* runWithHelp;

    // The change run's messages, by kind.
    const char* missingDestination;
    const char* collectionFailed;
    const char* noTarget;
    const char* cancelled;
    const char* copyKept;
    const char* keptFilesPutBack;
    const char* changeFailed;
    // The failures of copy mode, named by what failed.
    const char* destinationRefused;
    const char* copyFailed;
    const char* copyNotRemoved;

    // The confirmation and the progress (each phase with its ellipsis).
    const char* targetCount;
    const char* confirmWarning;
    const char* confirmQuestion;
    const char* noTerminal;
    const char* changingPhase;
    const char* collectingPhase;
    const char* copyingPhase;
    const char* removingPhase;
    const char* puttingBackPhase;
    const char* undoingPhase;
    const char* filesPerSecond;
    const char* timeLeft;
    // -v: each file as it is changed, before its path.
    const char* verboseWritten;
    const char* verboseAsAsked;

    // The summary of a change: the files written, those already as asked
    // (alreadyAsAskedCount, as the dry run counts them) and those that failed.
    const char* changedCount;
    const char* failedCount;
    const char* copyDestination;
    const char* notCopiedCount;
    const char* leftOutOfCopy;
    // A copy made without the system attribute: the count, and the text after
    // its path, "{}" filled with what ntfs-3g would have shown it as
    // (wouldBeSpecial, by CopyReport::Special).
    const char* withoutSystemCount;
    const char* copiedWithoutSystem;
    const char* wouldBeSpecial[4];

    // The dry run's counts.
    const char* wouldChangeCount;
    const char* alreadyAsAskedCount;
    const char* wouldFailCount;

    // undo.
    const char* changedSince;
    const char* replacedSince;
    // Followed by the line's number.
    const char* lineRefused;
    const char* cannotRestore;
    const char* journalUnreadable;
    const char* restoredCount;
    const char* alreadyBackCount;
    const char* notRestoredCount;
    // undo --last and --list: the runs kept in the state folder.
    const char* noRunToUndo;
    const char* noRunsKept;
    // Filled with the count of files.
    const char* runFiles;
    const char* runUndone;
    const char* runNoKeep;

    // The journal and standard output.
    const char* journalFailed;
    const char* journalNotSaved;
    const char* outputFailed;
    // Standard output, named where a path would stand.
    const char* standardOutput;
    // A write that failed without the system's error.
    const char* writeError;
    const char* unknownError;
    // What failed and why, by the failure's kinds (the system's own text
    // comes in the run's language from the system).
    const Failure::Words* failureWords;

    // The text of a change run's message kind.
    const char* message(ChangeRunMessage::Kind kind) const;
};

extern const CliTexts EnglishTexts;
extern const CliTexts JapaneseTexts;

const CliTexts& textsOf(CliLanguage language);

// The table of this run, chosen once at its start (chooseRunLanguage).
const CliTexts& runTexts();
// Chooses the run's table and the language of the system's texts.
void chooseRunLanguage(CliLanguage language);

// `pattern` with each "{}" replaced by the next of `values`.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace nerika::cli
