/*
 * Turns a key into a folder path in three steps: locationFor() matches the key, QStandardPaths
 * names the folder, and toNativePath() cleans and encodes the result. A key without a match, or a
 * location without a folder, ends early with an empty string.
 */
#include "toolkit/ShellService.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cctype>
#include <optional>

namespace nerika {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which a plain char
               // above 0x7F can be, so each char passes through unsigned char first.
               return std::tolower(static_cast<unsigned char>(x))
                   == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<QStandardPaths::StandardLocation> locationFor(std::string_view key)
{
    if (equalsIgnoringCase(key, "Desktop"))
        return QStandardPaths::DesktopLocation;
    if (equalsIgnoringCase(key, "mydocuments"))
        return QStandardPaths::DocumentsLocation;
    return std::nullopt;
}

std::string toNativePath(const QString& path)
{
    // cleanPath drops a trailing separator except on a root ("/", "C:/").
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
#ifdef _WIN32
    return native.toStdString();
#else
    return QFile::encodeName(native).toStdString();
#endif
}

} // namespace

std::string ShellService::specialfolders(std::string_view key) const
{
    const auto location = locationFor(key);
    if (!location)
        return {};
    const QString path = QStandardPaths::writableLocation(*location);
    if (path.isEmpty())
        return {};
    return toNativePath(path);
}

} // namespace nerika
