#pragma once

#include <QString>

#include <string>

namespace nerika {

// A path or a name (the system's bytes) as the windows show it.
QString shownName(const std::string& native);

} // namespace nerika
