/*
 * Turns a folder tree into a map from relative path to a text describing the entry, and lists how
 * two such maps differ. snapshotExactly opens the folder, describes it as "." and passes its
 * descriptor to walk, which goes down one name at a time from descriptors kept on its own stack.
 * The root descriptor stays with snapshotExactly, while walk closes those it has stacked, also
 * when a failure is thrown.
 */
#include "support/ExactTree.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace nerika::test {

namespace {

// Reads errno, so it has to be called before anything else can overwrite it.
[[noreturn]] void failAt(const std::string& what, const std::string& path)
{
    throw std::runtime_error("snapshot: " + what + " " + path + ": " + std::strerror(errno));
}

std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Taken as unsigned, so that a byte above 127 shifts to an index from 0 to 15: 0xe9 becomes
    // "e9".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// The extended attributes of the open entry, sorted by name. A link has none
// that can be read through a descriptor here; it is described by its target.
std::string attributesOf(int fd, const std::string& path)
{
    std::string names(4096, '\0');
    ssize_t length = ::flistxattr(fd, names.data(), names.size());
    // ERANGE means that the names need more than the first 4096 bytes, so the size is asked for
    // and the list read again.
    if (length < 0 && errno == ERANGE) {
        names.resize(static_cast<std::size_t>(::flistxattr(fd, nullptr, 0)) + 1);
        length = ::flistxattr(fd, names.data(), names.size());
    }
    if (length < 0) {
        // A file system without extended attributes counts as an entry that has none.
        if (errno == ENOTSUP)
            return {};
        failAt("list the attributes of", path);
    }
    // The map puts the names in order, since the order of the system's list carries no promise and
    // would make equal entries look different.
    std::map<std::string, std::string> values;
    // The list is a run of names, each ended by a zero byte. With "user.a" and "user.b" the names
    // start at 0 and 7.
    for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        // 65536 bytes is the largest value Linux allows for an extended attribute, so one read is
        // enough.
        std::string value(65536, '\0');
        const ssize_t n = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (n < 0)
            failAt("read the attribute " + name + " of", path);
        value.resize(static_cast<std::size_t>(n));
        values[name] = value;
    }
    std::string out;
    for (const auto& [name, value] : values)
        out += " " + name + "=" + hex(value);
    return out;
}

std::string timeOf(const struct stat& st)
{
    // The nanoseconds are not padded: 5 seconds and 7 nanoseconds give "5.7". This is a text to
    // compare, not a decimal fraction.
    return " mtime " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// The names in the open folder `folderFd` (shown as `shown` in a failure).
std::vector<std::string> namesIn(int folderFd, const std::string& shown)
{
    // closedir closes the descriptor it was given, so it gets a copy and folderFd stays open for
    // the openat calls. The copy shares the read position, so a descriptor is listed only once.
    const int listFd = ::dup(folderFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir)
        failAt("list", shown);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Describes everything below the open folder `rootFd` into `tree`, with a
// stack of its own: the trees described go thousands of levels deep.
void walk(int rootFd, const std::string& shownRoot, bool folderTimes,
          const std::function<bool(const std::string&)>& skip, ExactTree& tree)
{
    // One open folder on the way down: its descriptor, its path below the root, its names read in
    // advance, and the index of the next name to describe.
    struct Level {
        int fd;
        std::string relative;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    const auto closeAll = [&] {
        // Starts at 1 because level 0 holds the caller's descriptor.
        for (std::size_t i = 1; i < levels.size(); ++i)
            ::close(levels[i].fd);
    };
    try {
        levels.push_back({rootFd, {}, namesIn(rootFd, shownRoot)});
        while (!levels.empty()) {
            Level& level = levels.back();
            // Every name here is done. The folder is closed, unless it is the root, and its parent
            // goes on with its own next name.
            if (level.next == level.names.size()) {
                if (levels.size() > 1)
                    ::close(level.fd);
                levels.pop_back();
                continue;
            }
            const int folderFd = level.fd;
            // The index moves on before the entry is looked at, so each continue below leads to
            // the next name. The name is copied because the levels may move later.
            const std::string name = level.names[level.next++];
            // The joined path, such as "a/b", serves only as key and in messages. The system calls
            // get the folder's descriptor and the bare name, so path length does not limit the
            // depth.
            const std::string path = level.relative.empty() ? name : level.relative + "/" + name;
            struct stat st;
            if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                failAt("examine", path);
            char mode[16];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            if (S_ISLNK(st.st_mode)) {
                // readlinkat adds no closing zero, so the text is cut to the length it returns.
                std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
                const ssize_t n = ::readlinkat(folderFd, name.c_str(), target.data(), target.size());
                if (n < 0)
                    failAt("read the link", path);
                target.resize(static_cast<std::size_t>(n));
                tree[path] = "link to " + target;
            } else if (S_ISDIR(st.st_mode)) {
                // O_NOFOLLOW makes the open fail if the folder has been replaced by a link since
                // it was examined.
                const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0) {
                    // A folder that no one may read is described without its content.
                    tree[path] = std::string("folder ") + mode + " unreadable" + (folderTimes ? timeOf(st) : "");
                    continue;
                }
                tree[path] = std::string("folder ") + mode + attributesOf(fd, path) + (folderTimes ? timeOf(st) : "");
                // A skipped folder keeps its own description. Only what lies below it is left out.
                if (skip && skip(path)) {
                    ::close(fd);
                    continue;
                }
                std::vector<std::string> names;
                // This descriptor is not on the stack yet, so closeAll would miss it and it is
                // closed here.
                try {
                    names = namesIn(fd, path);
                } catch (...) {
                    ::close(fd);
                    throw;
                }
                // `level` is not used past here: the push may move it.
                levels.push_back({fd, path, std::move(names)});
            } else if (S_ISREG(st.st_mode)) {
                const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                std::string content;
                if (fd < 0) {
                    // A file's time is always part of its description; folderTimes governs folders
                    // alone.
                    tree[path] = std::string("file ") + mode + " unreadable" + timeOf(st);
                    continue;
                }
                // One buffer per thread serves all files, which saves allocating 64 KiB for each.
                static thread_local std::string buffer(65536, '\0');
                for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
                    content.append(buffer.data(), static_cast<std::size_t>(n));
                tree[path] = std::string("file ") + mode + attributesOf(fd, path) + timeOf(st) + " content " + hex(content);
                ::close(fd);
            } else {
                // Pipes, sockets and devices are described without being opened, as opening a pipe
                // could wait for a writer.
                tree[path] = std::string("other ") + mode + timeOf(st);
            }
        }
    } catch (...) {
        closeAll();
        throw;
    }
}

} // namespace

ExactTree snapshotExactly(const std::string& folder, bool folderTimes,
                          const std::function<bool(const std::string&)>& skip)
{
    ExactTree tree;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        failAt("open", folder);
    struct stat st;
    ::fstat(fd, &st);
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    tree["."] = std::string("folder ") + mode + attributesOf(fd, folder) + (folderTimes ? timeOf(st) : "");
    try {
        walk(fd, folder, folderTimes, skip, tree);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return tree;
}

std::string differences(const ExactTree& before, const ExactTree& after)
{
    std::string out;
    // This pass finds what is gone or changed, the one after it what is new. Equal snapshots give
    // an empty text. Descriptions are cut to 160 characters because they hold whole files in hex,
    // but the comparison uses all of them.
    for (const auto& [path, description] : before) {
        const auto found = after.find(path);
        if (found == after.end())
            out += "gone: " + path + "\n";
        else if (found->second != description)
            out += "changed: " + path + "\n  was " + description.substr(0, 160) + "\n  now "
                   + found->second.substr(0, 160) + "\n";
    }
    for (const auto& [path, description] : after) {
        if (!before.count(path))
            out += "new: " + path + "\n";
    }
    return out;
}

} // namespace nerika::test
