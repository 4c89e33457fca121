/*
 * Sets a window's flags and then its fixed size, converted from twips at the window's layout DPI.
 * Call it before showing the window, because setWindowFlags() hides a visible one.
 */
#include "toolkit/FixedWindowFrame.h"

#include <QDialog>
#include <QWidget>

#include "toolkit/ComesBackWhenMinimised.h"
#include "toolkit/Twips.h"

namespace nerika {

void setFixedWindowFrame(QWidget* window, Qt::WindowType kind, int clientWidthTwips, int clientHeightTwips)
{
    // CustomizeWindowHint turns off the default title bar hints, so only those listed apply.
    window->setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->setSizeGripEnabled(false);
        ComesBackWhenMinimised::install(dialog);
    }
    const qreal dpi = layoutDpi(window);
    window->setFixedSize(twipsToPixels(clientWidthTwips, dpi), twipsToPixels(clientHeightTwips, dpi));
}

} // namespace nerika
