/*
 * Words a Failure in the run's language by handing it the word table of runTexts(), and writes a
 * message with its reason to a stream.
 */
#include "cli/ErrorMessage.h"

#include <ostream>

#include "cli/CliTexts.h"
#include "platform/TerminalText.h"

namespace nerika::cli {

std::string failureText(const Failure& failure)
{
    return failure.text(*runTexts().failureWords);
}

std::string failureTextAfterPath(const Failure& failure)
{
    return failure.textAfterPath(*runTexts().failureWords);
}

std::string failureReason(const Failure& failure)
{
    return failure.reasonText(*runTexts().failureWords);
}

void writeErrorMessage(std::ostream& err, std::string_view message, const Failure& reason, bool terminal)
{
    // The message goes out as given; only the reason is escaped.
    err << message << '\n';
    if (!reason.empty())
        err << TerminalText::shown(failureText(reason), terminal) << '\n';
    err.flush();
}

} // namespace nerika::cli
