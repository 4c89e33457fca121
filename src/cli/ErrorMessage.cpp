#include "cli/ErrorMessage.h"

#include <ostream>

namespace nerika::cli {

void writeErrorMessage(std::ostream& err, std::string_view message, const FailureReason& reason)
{
    err << message << '\n';
    if (!reason.empty())
        err << reason.text() << '\n';
    err.flush();
}

} // namespace nerika::cli
