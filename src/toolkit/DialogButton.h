#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace nerika {

// A button of a secondary window that is neither the window's default nor
// auto-default: Enter pressed anywhere else in the window does not press it,
// only a click (or Space while it has the focus) does.
QPushButton* makeDialogButton(QWidget* parent, const QString& objectName, const QString& caption);

} // namespace nerika
