#include "toolkit/Twips.h"

#include <QWidget>
#include <cmath>

namespace nerika {

int twipsToPixels(int twips, qreal logicalDpi)
{
    return static_cast<int>(std::lround(static_cast<double>(twips) * logicalDpi / TwipsPerInch));
}

qreal layoutDpi(const QWidget* widget)
{
    const int dpi = widget ? widget->logicalDpiX() : 0;
    return dpi > 0 ? qreal(dpi) : qreal(96.0);
}

void placeTwips(QWidget* widget, int left, int top, int width, int height)
{
    const qreal dpi = layoutDpi(widget);
    // Right and bottom edges are rounded from their own twips, so that
    // neighbours that touch in twips also touch in pixels.
    const int x = twipsToPixels(left, dpi);
    const int y = twipsToPixels(top, dpi);
    const int w = twipsToPixels(left + width, dpi) - x;
    const int h = twipsToPixels(top + height, dpi) - y;
    widget->setGeometry(x, y, w, h);
}

void moveTwips(QWidget* window, int left, int top)
{
    const qreal dpi = layoutDpi(window);
    window->move(twipsToPixels(left, dpi), twipsToPixels(top, dpi));
}

} // namespace nerika
