#include "toolkit/ProgramApplication.h"

#include <QApplication>
#include <QString>

#include "toolkit/ProgramIcon.h"

namespace nerika {

void setUpProgramApplication()
{
    QApplication::setApplicationName(QStringLiteral("nerika"));
    QApplication::setWindowIcon(programIcon());
    QApplication::setQuitOnLastWindowClosed(true);
}

} // namespace nerika
