/*
 * Creates a push button that belongs to its parent.
 */
#include "toolkit/DialogButton.h"

#include <QPushButton>

namespace nerika {

QPushButton* makeDialogButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // Inside a QDialog a push button is auto-default unless told otherwise.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace nerika
