#include "toolkit/ProgramApplication.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include "toolkit/ProgramIcon.h"

namespace nerika {

bool loadToolkitJapanese()
{
    // The windows speak Japanese whatever the locale, and so do the toolkit's
    // own buttons and dialogs (file chooser, context menus, "Show Details...").
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

void setUpProgramApplication()
{
    QApplication::setApplicationName(QStringLiteral("nerika"));
    QApplication::setWindowIcon(programIcon());
    QApplication::setQuitOnLastWindowClosed(true);
    loadToolkitJapanese();
}

} // namespace nerika
