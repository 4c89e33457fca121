#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace nerika {

// Sets one colour of `widget`'s own palette, for every colour group, and
// keeps the rest of the palette as it was.
void setPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

} // namespace nerika
