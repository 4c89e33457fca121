/*
 * Keeps the run's choice of language and looks its texts up. chooseRunLanguage sets `chosen` and
 * the language of the system's error texts together, so that both speak alike, and runTexts reads
 * it. fill stands apart and works on any pattern.
 */
#include "cli/CliTexts.h"

namespace nerika::cli {

namespace {

// Starts as English, so runTexts() is usable before a choice is made. No lock guards it: choose
// before other threads read it.
const CliTexts* chosen = &EnglishTexts;

} // namespace

const char* CliTexts::message(ChangeRunMessage::Kind kind) const
{
    switch (kind) {
    case ChangeRunMessage::Kind::MissingDestination: return missingDestination;
    case ChangeRunMessage::Kind::CollectionFailed: return collectionFailed;
    case ChangeRunMessage::Kind::NoTarget: return noTarget;
    case ChangeRunMessage::Kind::Cancelled: return cancelled;
    case ChangeRunMessage::Kind::CopyKept: return copyKept;
    case ChangeRunMessage::Kind::KeptFilesPutBack: return keptFilesPutBack;
    case ChangeRunMessage::Kind::Failure: return changeFailed;
    }
    // Reached only by a value outside the enumeration.
    return changeFailed;
}

const CliTexts& textsOf(CliLanguage language)
{
    return language == CliLanguage::Japanese ? JapaneseTexts : EnglishTexts;
}

const CliTexts& runTexts()
{
    return *chosen;
}

void chooseRunLanguage(CliLanguage language)
{
    chosen = &textsOf(language);
    useSystemTextsOf(language);
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    std::string text;
    const std::string_view* next = values.begin();
    for (std::size_t at = 0; at < pattern.size();) {
        const std::size_t hole = pattern.find("{}", at);
        // Holes without a value stay as they are: "{}: {}" with just "a" gives "a: {}". Surplus
        // values are dropped.
        if (hole == std::string_view::npos || next == values.end()) {
            text.append(pattern.substr(at));
            break;
        }
        text.append(pattern.substr(at, hole - at));
        text.append(*next++);
        // The search goes on in the pattern, not in the result, so a "{}" inside a value, such as
        // a path, is not filled.
        at = hole + 2;
    }
    return text;
}

} // namespace nerika::cli
