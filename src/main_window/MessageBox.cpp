/*
 * Shows a modal message with one OK button under the program's title, set in the caption font.
 */
#include "main_window/MessageBox.h"

#include <QMessageBox>

#include "main_window/CaptionFont.h"

namespace nerika {

QString programTitle()
{
    return QStringLiteral("ネリカ");
}

void showMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, programTitle(), text, QMessageBox::Ok, parent);
    box.setFont(captionFont());
    box.exec();
}

} // namespace nerika
