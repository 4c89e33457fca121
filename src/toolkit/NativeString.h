#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace nerika {

// Native paths and names (the operating system's bytes on POSIX, UTF-8 on
// Windows) to and from the texts that widgets show.
inline QString fromNative(const std::string& native)
{
#ifdef _WIN32
    return QString::fromStdString(native);
#else
    return QFile::decodeName(QByteArray::fromStdString(native));
#endif
}

inline std::string toNative(const QString& text)
{
#ifdef _WIN32
    return text.toStdString();
#else
    return QFile::encodeName(text).toStdString();
#endif
}

} // namespace nerika
