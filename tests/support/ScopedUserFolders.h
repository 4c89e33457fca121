#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace nerika::test {

// Points HOME and XDG_CONFIG_HOME at `home` for the life of the object and,
// when asked, writes an XDG user-dirs.dirs there that names the desktop and
// documents folders. The desktop's own lookups (QStandardPaths on Linux) then
// find these folders. The old environment comes back when the object goes.
class ScopedUserFolders {
public:
    explicit ScopedUserFolders(const std::string& home)
        : m_oldHome(read("HOME")), m_oldConfig(read("XDG_CONFIG_HOME")), m_config(home + "/.config")
    {
        qputenv("HOME", QByteArray::fromStdString(home));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_config));
    }

    ~ScopedUserFolders()
    {
        restore("HOME", m_oldHome);
        restore("XDG_CONFIG_HOME", m_oldConfig);
    }

    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

    // Writes user-dirs.dirs with the two entries as given (they may use
    // "$HOME/..." as the file's format allows); an empty entry is left out.
    void writeUserDirs(const std::string& desktop, const std::string& documents) const
    {
        std::filesystem::create_directories(m_config);
        std::ofstream out(m_config + "/user-dirs.dirs", std::ios::trunc);
        out << "# written by a test\n";
        if (!desktop.empty())
            out << "XDG_DESKTOP_DIR=\"" << desktop << "\"\n";
        if (!documents.empty())
            out << "XDG_DOCUMENTS_DIR=\"" << documents << "\"\n";
    }

private:
    static std::optional<QByteArray> read(const char* name)
    {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name);
    }

    static void restore(const char* name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    std::optional<QByteArray> m_oldHome;
    std::optional<QByteArray> m_oldConfig;
    std::string m_config;
};

} // namespace nerika::test
