/*
 * Turns a plain Enter on a focused button into a click by filtering the button's key presses. The
 * filter is a direct child of the button, which is how install() recognises a button that already
 * has one.
 */
#include "toolkit/EnterPressesButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace nerika {

EnterPressesButton::EnterPressesButton(QPushButton* button)
    : QObject(button)
    , m_button(button)
{
    button->installEventFilter(this);
}

void EnterPressesButton::install(QPushButton* button)
{
    if (button->findChild<EnterPressesButton*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        new EnterPressesButton(button);
}

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_button || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that bit is ignored; Ctrl+Enter or Shift+Enter
    // passes through.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Auto-repeat is left out, so holding the key down clicks once.
    if (!enter || !plain || key->isAutoRepeat() || !m_button->isEnabled())
        return QObject::eventFilter(watched, event);
    m_button->click();
    return true;
}

} // namespace nerika
