#include "toolkit/BusyWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>

namespace nerika {

namespace {

bool isUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // The close box of a window; a close from code goes through.
        return event->spontaneous();
    default:
        return false;
    }
}

} // namespace

BusyWindows::BusyWindows() = default;

BusyWindows::~BusyWindows()
{
    if (m_busy)
        end();
}

void BusyWindows::begin()
{
    if (m_busy)
        return;
    m_busy = true;
    QCoreApplication::instance()->installEventFilter(this);
    handlePending(PaintBudgetMs);
    QGuiApplication::sync();
    handlePending(PaintBudgetMs);
}

void BusyWindows::tick()
{
    if (m_busy && m_sinceLastPaint.hasExpired(PaintIntervalMs))
        handlePending(PaintBudgetMs);
}

void BusyWindows::end()
{
    if (!m_busy)
        return;
    handlePending(PaintBudgetMs);
    QGuiApplication::sync();
    handlePending(PaintBudgetMs);
    QCoreApplication::instance()->removeEventFilter(this);
    m_busy = false;
}

void BusyWindows::handlePending(int budgetMs)
{
    // Input is taken from the window system here too, and dropped by the
    // filter, so that none is left to be replayed when the job ends.
    QCoreApplication::processEvents(QEventLoop::AllEvents, budgetMs);
    m_sinceLastPaint.start();
}

bool BusyWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (m_busy && isUserInput(event))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace nerika
