#pragma once

#include <QString>

class QWidget;

namespace nerika {

// The program's title, on every window and message box.
QString programTitle();

// A modal message box titled with the program's title, with `text` and one
// OK button; returns when the user has closed it. A non-empty
// `informativeText` (why something failed) stands below the text; a
// non-empty `detailedText` (a list, one entry a line) is shown on request.
void showMessage(QWidget* parent, const QString& text, const QString& informativeText = QString(),
                 const QString& detailedText = QString());

} // namespace nerika
