#include "cli/ErrorMessage.h"

#include <ostream>

#include "cli/TerminalText.h"

namespace nerika::cli {

void writeErrorMessage(std::ostream& err, std::string_view message, const Failure& reason, bool terminal)
{
    err << message << '\n';
    if (!reason.empty())
        err << TerminalText::shown(reason.text(), terminal) << '\n';
    err.flush();
}

} // namespace nerika::cli
