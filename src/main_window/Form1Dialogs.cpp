#include "main_window/Form1.h"

#include <QLineEdit>

#include "dialogs/DirSelectForm.h"
#include "toolkit/DirListBox.h"

namespace nerika {

// Click of "･･･": the copy destination chooser, made on the first press and
// kept hidden between presses. Its OK writes Text1; nothing else does.
void Form1::Command3_Click()
{
    auto* chooser = findChild<DirSelectForm*>(QString(), Qt::FindDirectChildrenOnly);
    if (!chooser) {
        chooser = new DirSelectForm(this);
        connect(chooser, &DirSelectForm::destinationChosen, this, [this, chooser](const QString& path) {
            m_destinationPath = chooser->dir1()->path();
            ui.Text1->setText(path);
        });
    }
    chooser->exec();
}

} // namespace nerika
