#pragma once

#include <Qt>

class QWidget;

namespace nerika {

// Gives a top-level window of the program its frame: a fixed border with the
// title bar, the system menu and only the close box (no minimise or maximise
// button), and an inside of the given size in twips that the user cannot
// change. `kind` is Qt::Window for the main window and Qt::Dialog for the
// secondary windows, which as dialogs get no task bar entry of their own and,
// minimised by a window manager that offers it all the same, come back with
// their owner (ComesBackWhenMinimised).
void setFixedWindowFrame(QWidget* window, Qt::WindowType kind, int clientWidthTwips, int clientHeightTwips);

} // namespace nerika
