/*
 * Brings a window back from the event loop after it has been minimised. The filter is a child of
 * the window it watches, so it is destroyed with it and the caller keeps nothing.
 */
#include "toolkit/ComesBackWhenMinimised.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace nerika {

void ComesBackWhenMinimised::install(QWidget* window)
{
    window->installEventFilter(new ComesBackWhenMinimised(window));
}

ComesBackWhenMinimised::ComesBackWhenMinimised(QWidget* window)
    : QObject(window), m_window(window)
{
}

bool ComesBackWhenMinimised::eventFilter(QObject* watched, QEvent* event)
{
    // The event itself passes on untouched. The window is the timer's context object, so a window
    // destroyed before the timer fires cancels the call.
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_window->isMinimized()) {
        // After the window manager has done with the minimising.
        QTimer::singleShot(0, m_window, [window = m_window] {
            // The owner is restored first, so that the window can then be raised above it.
            if (QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
                if (owner->isMinimized())
                    owner->showNormal();
            }
            if (window->isVisible() || window->isMinimized()) {
                window->showNormal();
                window->raise();
                window->activateWindow();
            }
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace nerika
