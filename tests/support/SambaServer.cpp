/*
 * Runs a private smbd on a loopback port for a test, with its configuration, state and share in a
 * temporary folder, and looks at the share through smbclient. The constructor prepares the
 * account, folders, configuration and password in that order, since each later step relies on the
 * earlier ones, then starts the server and waits until it accepts connections. m_port ties the
 * configuration, the waiting and the client together, and m_pid tells the destructor what to end.
 * Files can be put into the share directly, past the server, and their attributes then be asked
 * for over SMB.
 */
#include "SambaServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nerika::test {

namespace {

constexpr const char* Password = "nerika-pw-1";

// A port on 127.0.0.1 that nobody listens on just now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The port is still 0 here, which lets the kernel choose a free one; getsockname() then tells
    // which. The result stays 0 if either call fails.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A completed connection shows that something listens on the port; the constructor uses this to
// learn that smbd is ready.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// "attributes: HA (22)" -> 0x22.
std::int64_t wordOfAllinfoLine(const std::string& line)
{
    // Takes the last parenthesis of the line; the number after it is read as hexadecimal although
    // it has no "0x", up to the closing one.
    const std::size_t open = line.rfind('(');
    if (open == std::string::npos)
        return -1;
    return std::strtoll(line.c_str() + open + 1, nullptr, 16);
}

} // namespace

std::string SambaServer::unavailableReason()
{
    if (::geteuid() != 0)
        return "a Samba server with its own user needs root";
    for (const char* tool : {"smbd", "smbclient", "smbpasswd", "useradd"})
        if (findProgram(tool).empty())
            return std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
    return {};
}

SambaServer::SambaServer()
    : m_share(m_folder.addFolder("share"))
    , m_config(m_folder.path("smb.conf"))
{
    // The account must exist on the system first: the ids below and smbpasswd's entry both refer
    // to it.
    if (const std::string reason = ensureSystemAccount(UserName); !reason.empty()) {
        ADD_FAILURE() << reason;
        return;
    }
    const passwd* user = ::getpwnam(UserName);
    m_uid = user->pw_uid;
    m_gid = user->pw_gid;
    // The temporary folder may be closed to others; the server's user must
    // reach its share.
    ::chmod(m_folder.root().c_str(), 0755);
    ::chown(m_share.c_str(), m_uid, m_gid);

    // Chosen before the configuration is written, because the port goes into it.
    m_port = freePort();
    const std::string root = m_folder.root();
    // The folders that the configuration names below; with them the server's databases, locks and
    // logs stay in the temporary folder, apart from those of an installed Samba.
    for (const char* sub : {"private", "lock", "state", "cache", "pid", "log", "ncalrpc"})
        m_folder.addFolder(sub);
    {
        // The block closes the stream, so that the whole configuration is on disk before smbpasswd
        // and smbd read it.
        std::ofstream conf(m_config);
        conf << "[global]\n"
             << "  server role = standalone server\n"
             << "  smb ports = " << m_port << "\n"
             << "  interfaces = 127.0.0.1\n"
             << "  bind interfaces only = yes\n"
             << "  disable netbios = yes\n"
             << "  server min protocol = SMB2\n"
             << "  private dir = " << root << "/private\n"
             << "  lock directory = " << root << "/lock\n"
             << "  state directory = " << root << "/state\n"
             << "  cache directory = " << root << "/cache\n"
             << "  pid directory = " << root << "/pid\n"
             << "  ncalrpc dir = " << root << "/ncalrpc\n"
             << "  log file = " << root << "/log/log.%m\n"
             << "  passdb backend = tdbsam:" << root << "/private/passdb.tdb\n"
             << "  rpc start on demand helpers = no\n"
             << "  load printers = no\n"
             << "  printing = bsd\n"
             << "  printcap name = /dev/null\n"
             << "  disable spoolss = yes\n"
             << "  map to guest = never\n"
             << "[share]\n"
             << "  path = " << m_share << "\n"
             << "  read only = no\n"
             << "  store dos attributes = yes\n";
    }
    // With -s, smbpasswd reads the new password from standard input, twice as at a prompt.
    const std::string passwords = std::string(Password) + "\n" + Password + "\n";
    // -c points it at this configuration, so the entry goes into the passdb.tdb under the
    // temporary folder.
    const CommandResult account = runCommand({"smbpasswd", "-c", m_config, "-s", "-a", UserName}, passwords);
    if (account.exitCode != 0) {
        ADD_FAILURE() << "smbpasswd: " << account.output;
        return;
    }

    const std::string smbd = findProgram("smbd");
    const std::string configOption = "--configfile=" + m_config;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A group of its own: smbd signals its whole process group when it
        // ends, which must not reach the test.
        ::setpgid(0, 0);
        const std::string logFile = root + "/log/smbd.out";
        // The server's output goes to a file that the failure message below quotes when smbd ends
        // early.
        const int out = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execl(smbd.c_str(), smbd.c_str(), "--foreground", "--no-process-group", "--debug-stdout",
                configOption.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "cannot start smbd";
        return;
    }
    // Stored before the waiting starts, so that the destructor ends the server even when it never
    // comes to listen.
    m_pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!accepts(m_port)) {
        int status = 0;
        // Asked in each round, so that a server that has died is reported right away and not after
        // the full ten seconds.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // waitpid() has collected the process and its number may be given out again, so the
            // destructor must not signal it.
            m_pid = -1;
            std::ifstream log(root + "/log/smbd.out");
            ADD_FAILURE() << "smbd ended at once: " << std::string(std::istreambuf_iterator<char>(log), {});
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "smbd does not listen on port " << m_port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SambaServer::~SambaServer()
{
    // Also keeps kill() from special targets: 0 would mean the caller's own process group, and -1
    // every process it may signal.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid() gives 0 while the server still runs. It has five seconds to end after SIGTERM,
    // then SIGKILL follows, and the second waitpid() collects it so that no zombie stays.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string SambaServer::path(std::string_view name) const
{
    return m_share + "/" + std::string(name);
}

// Writes past the server, then gives the file to the server's user, since the test itself runs as
// root and would otherwise own it.
std::string SambaServer::addLinuxFile(std::string_view name, std::string_view content) const
{
    const std::string full = path(name);
    {
        // Closed at the end of the block, so the content is written out before the function
        // returns.
        std::ofstream out(full, std::ios::binary);
        out << content;
    }
    ::chown(full.c_str(), m_uid, m_gid);
    ::chmod(full.c_str(), 0644);
    return full;
}

// Logs in with the name and password that the constructor registered. `commands` may hold several
// commands separated by semicolons.
CommandResult SambaServer::client(const std::string& commands) const
{
    return runCommand({"smbclient", "//127.0.0.1/share", "-p", std::to_string(m_port), "-m", "SMB3", "-U",
                       std::string(UserName) + "%" + Password, "-c", commands});
}

// Answers are matched to names by position, in the order asked. For three names, an output of
// "attributes: HA (22)" followed by one NT_STATUS_ line gives 0x22, -1, -1.
std::vector<std::int64_t> SambaServer::attributesSeenByClient(const std::vector<std::string>& names) const
{
    std::string commands;
    for (const std::string& name : names)
        commands += "allinfo \"" + name + "\";";
    const CommandResult result = client(commands);
    std::vector<std::int64_t> words;
    // allinfo prints one "attributes:" line per file that it could examine,
    // and an error line ("NT_STATUS_...") for one that it could not.
    std::size_t lineStart = 0;
    while (lineStart < result.output.size() && words.size() < names.size()) {
        std::size_t lineEnd = result.output.find('\n', lineStart);
        // The last line may lack a line end; it then reaches to the end of the output.
        if (lineEnd == std::string::npos)
            lineEnd = result.output.size();
        const std::string line = result.output.substr(lineStart, lineEnd - lineStart);
        // rfind() with position 0 tests only the start of the line, so the word further along does
        // not count.
        if (line.rfind("attributes:", 0) == 0)
            words.push_back(wordOfAllinfoLine(line));
        else if (line.find("NT_STATUS_") != std::string::npos)
            words.push_back(-1);
        lineStart = lineEnd + 1;
    }
    // Fills up with -1 when fewer answers came than names, as after a failed connection, so that
    // the result has one entry per name.
    words.resize(names.size(), -1);
    return words;
}

} // namespace nerika::test
