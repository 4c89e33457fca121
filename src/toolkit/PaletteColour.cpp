/*
 * Changes a copy of the widget's palette and hands it back, since palette() is read-only.
 */
#include "toolkit/PaletteColour.h"

#include <QWidget>

namespace nerika {

void setPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace nerika
