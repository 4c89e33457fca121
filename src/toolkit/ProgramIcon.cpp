#include "toolkit/ProgramIcon.h"

#include <QDir>

// The resources live in a static library: register them before first use.
static void registerProgramResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(nerika);
        return true;
    }();
    (void)registered;
}

namespace nerika {

QPixmap programIconPixmap()
{
    registerProgramResources();
    return QPixmap(QStringLiteral(":/icons/nerika-32.png"));
}

QIcon programIcon()
{
    return QIcon(programIconPixmap());
}

} // namespace nerika
