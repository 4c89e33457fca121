#pragma once

#include <QIcon>
#include <QPixmap>

namespace nerika {

// The program's own 32 x 32 icon (data/icons/nerika-32.png, built into the
// program as a resource).
QPixmap programIconPixmap();
QIcon programIcon();

} // namespace nerika
