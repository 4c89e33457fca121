#pragma once

#include <QtGlobal>

class QWidget;

namespace nerika {

// Layout coordinates are twips: 1,440 to the inch, so 15 to a pixel at 96 dpi.
inline constexpr int TwipsPerInch = 1440;

// Pixels for a length in twips on a screen of the given logical dpi.
int twipsToPixels(int twips, qreal logicalDpi = 96.0);

// Places `widget` inside its parent: left, top, width and height in twips,
// scaled with the logical dpi of the screen the widget is on.
void placeTwips(QWidget* widget, int left, int top, int width, int height);

// Moves a top-level window's frame to left and top in twips of the screen.
void moveTwips(QWidget* window, int left, int top);

// The logical dpi placeTwips uses for `widget`.
qreal layoutDpi(const QWidget* widget);

} // namespace nerika
