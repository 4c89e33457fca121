/*
 * Builds the box on the stack, adds the further texts only where there are any, and blocks in the
 * box's own event loop until the user closes it.
 */
#include "toolkit/MessageBox.h"

#include <QMessageBox>

#include "toolkit/CaptionFont.h"

namespace nerika {

QString programTitle()
{
    return QStringLiteral("ネリカ");
}

void showMessage(QWidget* parent, const QString& text, const QString& informativeText, const QString& detailedText)
{
    QMessageBox box(QMessageBox::NoIcon, programTitle(), text, QMessageBox::Ok, parent);
    box.setFont(captionFont());
    if (!informativeText.isEmpty())
        box.setInformativeText(informativeText);
    if (!detailedText.isEmpty())
        box.setDetailedText(detailedText);
    box.exec();
}

} // namespace nerika
