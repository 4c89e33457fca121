/*
 * Turns the program's arguments into absolute native paths, leaving out argument 0. The Windows
 * branch reads them back from Qt, so the application object has to exist before the call.
 */
#include "toolkit/CommandLineItems.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>
#include <system_error>

#include "toolkit/NativeString.h"

namespace nerika {

std::vector<std::string> commandLineItems(int argc, char** argv)
{
    std::vector<std::string> items;
#ifdef _WIN32
    // The arguments as Windows gave them, in UTF-16; argv is in the ANSI code page.
    (void)argv;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size() && i < argc; ++i)
        items.push_back(toNative(QDir::toNativeSeparators(QFileInfo(arguments[i]).absoluteFilePath())));
#else
    namespace fs = std::filesystem;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(fs::path(argv[i]), ec);
        // An argument that cannot be made absolute is left out; the others still go through.
        if (ec)
            continue;
        fs::path item;
        // With /home/user as the current folder, "./docs/" splits into "/", "home", "user", ".",
        // "docs" and "", and is put together again as /home/user/docs.
        for (const fs::path& part : absolute) {
            if (!part.empty() && part != ".")
                item /= part;
        }
        items.push_back(item.string());
    }
#endif
    return items;
}

} // namespace nerika
