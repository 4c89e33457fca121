/*
 * Moves files that a copy is about to replace into holding folders on the same volume, so that
 * they can be put back or deleted afterwards. The folders of the tree are recorded by index with
 * the identity, mode, times and attribute record they were found with, and one cached open folder
 * serves the walks between them. Each place is written to a manifest on disk before its entry
 * moves. A run ends with restoreAll or discardAll; if neither was called, the destructor restores.
 * After a run that was cut off, putBackLeftBehind works from the manifests alone.
 */
#include "platform/KeptFiles.h"

#include "platform/HexText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <string_view>
#include <random>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/Failure.h"
#include "platform/NativePath.h"
#include "platform/posix/AttributeStore.h"
#include "platform/posix/PosixFileSystem.h"

namespace nerika {

namespace {

constexpr Failure::Operation KeepOperation = Failure::Operation::KeepAside;
constexpr Failure::Operation RestoreOperation = Failure::Operation::PutBack;
constexpr Failure::Operation RemoveOperation = Failure::Operation::RemoveKept;
// O_NOFOLLOW guards just the last component of a path, which is why folders below the root are
// opened one name at a time, relative to their open parent.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// In each holding folder: where each kept entry was, so that a run that
// could not put them back (killed, or the power gone) leaves them findable.
constexpr const char* ManifestName = "manifest";
// putBackLeftBehind compares this whole line, number and newline included, so a change to the line
// format needs a change here, or old manifests would be read by new rules.
constexpr const char* ManifestHeader = "nerika kept files 1\n";
// makeHolder spells the same text out in its format string. The two must change together, or
// putBackLeftBehind no longer finds the holding folders of an earlier run.
constexpr const char* HolderPrefix = ".nerika-kept-";

using posix::Descriptor;
using posix::fail;
using posix::failBecause;
using posix::openWithRoom;
using posix::systemCalls;

// Writes `text` whole and puts it on disk.
bool appendSynced(int fd, const std::string& text)
{
    // A write may take just part of the text: if 20 of 30 bytes are written, the view shrinks to
    // the last 10 and the loop goes on. Empty text goes straight to the sync.
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = systemCalls().write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // fdatasync also puts the new file length on disk, as the appended bytes could not be read
    // back without it.
    return systemCalls().fdatasync(fd) == 0;
}

std::string errorText(int error)
{
    return std::system_category().message(error);
}

// `error` as why the kept entry of `path` could not be settled by
// `operation`: the entry stays at `keptAt`.
Failure settling(const std::string& path, const std::string& keptAt, Failure::Operation operation, const Failure& error)
{
    // An error about `path` itself keeps its reason and cause. An error about another path, such
    // as the parent folder that openNode could not open, is carried over as text, so the message
    // still names the folder that was at fault.
    const Failure failure = error.path() == path
        ? Failure(path, operation, error.reason(), error.cause(), error.detail(), error.errorCode())
        : Failure(path, operation, Failure::Reason::Described, error.text(), error.errorCode());
    return failure.withKeptAt(keptAt);
}

// Compares device and inode, not names, so a different folder put at the same path meanwhile is
// noticed.
bool sameFolder(const struct stat& st, dev_t device, ino_t inode)
{
    return S_ISDIR(st.st_mode) && st.st_dev == device && st.st_ino == inode;
}

// Other is whatever is neither folder, regular file nor symbolic link. Such an entry in the source
// causes nothing to be kept, but one in the destination is kept when a file or link of the source
// has its name.
enum class EntryKind { Folder, FileOrLink, Other };

// The entries of the open folder `fd` (at `path`) but "." and "..", with
// their kinds; an entry gone meanwhile is left out.
std::vector<std::pair<std::string, EntryKind>> entriesOf(int fd, const std::string& path)
{
    using Kind = NativeFileSystem::Kind;
    std::vector<std::pair<std::string, EntryKind>> entries;
    for (posix::Entry& entry : posix::entriesOf(fd, KeepOperation, path)) {
        if (entry.kind == Kind::Missing)
            continue;
        entries.emplace_back(std::move(entry.name),
                             entry.kind == Kind::Folder ? EntryKind::Folder
                             : entry.kind == Kind::RegularFile || entry.kind == Kind::SymbolicLink
                                 ? EntryKind::FileOrLink
                                 : EntryKind::Other);
    }
    return entries;
}

// The attribute record of an open folder: false when the file system has none.
bool readRecord(int fd, std::string& value, bool& present)
{
    // An empty record has length 0 and counts as present. ENODATA means that records work here but
    // this folder has none, so the result is true with `present` false.
    const ssize_t length = posix::readNamed(posix::StoreFile{fd}, posix::RecordName, value);
    present = length >= 0;
    return present || errno == ENODATA;
}

} // namespace

// Nodes and holders refer to each other by index, because the vectors reallocate as they grow. A
// parent is added before its children, so its index is the lower one; restoreAll relies on this
// when it walks the nodes backwards.
class KeptFiles::Impl {
public:
    explicit Impl(const std::string& folder);

    void keepWhatACopyReplaces(const std::string& source, NativeFileSystem::CopyScope scope);
    void moveAside(const std::string& relativePath);
    std::size_t size() const noexcept { return m_keptNow; }
    // True once restoreAll() or discardAll() was called.
    bool settled = false;
    std::vector<Failure> restoreAll(const std::function<void()>& entryDone = {});
    std::vector<Failure> discardAll(const std::function<void()>& entryDone = {});

private:
    // A folder of the kept folder's tree that was looked at, as it was found.
    struct Node {
        // -1 for the kept folder itself, which is node 0 and has an empty name.
        int parent;
        std::string name;
        dev_t device;
        ino_t inode;
        mode_t mode;
        // Access time first, then modification time, the order in which futimens takes them.
        timespec times[2];
        // False when the record could not be read; restoreAll then leaves the folder's record
        // alone.
        bool recordKnown;
        bool recordPresent;
        std::string record;
    };
    // One entry that was moved aside: its place as node and name, and where it is held as holder
    // and heldName.
    struct Kept {
        int node;
        std::string name;
        int holder;
        std::string heldName;
        // Turns false once the entry is put back or deleted, so a later pass skips it.
        bool kept;
    };
    // Both descriptors stay open for the whole run, so entries are moved in and out, and lines
    // appended, without looking the holding folder up by path again.
    struct Holder {
        int node;
        std::string name;
        Descriptor fd;
        Descriptor manifest;
    };

    std::string pathOf(int node) const;
    std::string pathOf(int node, const std::string& name) const { return NativePath::join(pathOf(node), name); }
    std::string keptPathOf(const Kept& kept) const;
    int addNode(int parent, const std::string& name, int fd);
    int childNode(int parent, const std::string& name, int parentFd, Failure::Operation operation);
    // The open folder of `node`, borrowed until the next call. With `repair`,
    // folders that the owner cannot read, enter or write get those rights on
    // the way (what they had is set back afterwards).
    int openNode(int node, Failure::Operation operation, bool repair);
    // Keeps `names` of the folder `node` aside: their places go into the
    // holding folder's manifest (on disk) before the first of them moves.
    void keep(int node, int folderFd, const std::vector<std::string>& names);
    // The manifest's line for an entry of `node` held as `heldName` in `holder`.
    std::string manifestLine(int holder, int node, const std::string& name, const std::string& heldName) const;
    int makeHolder(int node, int folderFd);
    void giveOwnerRights(int node, int fd);
    void removeHolders(std::vector<Failure>& problems, Failure::Operation operation);

    std::string m_root;
    std::vector<Node> m_nodes;
    // Finds the node of a child by parent and name. If a folder is recorded again by a later walk,
    // emplace keeps the first node here.
    std::map<std::pair<int, std::string>, int> m_children;
    std::vector<Kept> m_kept;
    // The name the next kept entry is held as (never used twice in a run).
    std::size_t m_nextHeld = 0;
    // The number of m_kept entries whose `kept` is still true; the two must change together.
    std::size_t m_keptNow = 0;
    std::vector<Holder> m_holders;
    // The holder that keep tries first for a folder on that device. A rename cannot cross file
    // systems, hence one for each device.
    std::unordered_map<dev_t, int> m_holderOnDevice;
    // Folders whose owner rights were lifted, with the mode they had then.
    std::vector<std::pair<int, mode_t>> m_lifted;
    // The node that m_cursor is open on. It means something only while m_cursor is valid.
    int m_cursorNode = -1;
    Descriptor m_cursor;
    std::mt19937_64 m_random{std::random_device{}()};
    // The kept folder itself, where its volume's holding folder is made (so
    // that the next run finds it there).
    Descriptor m_rootFd;
};

KeptFiles::Impl::Impl(const std::string& folder)
    : m_root(folder)
{
    // The folder must become node 0 before anything else is recorded. Its times are taken here,
    // before the first holding folder is made in it and changes them.
    Descriptor fd = posix::openFolder(folder, KeepOperation);
    addNode(-1, {}, fd.get());
    m_rootFd = std::move(fd);
}

std::string KeptFiles::Impl::pathOf(int node) const
{
    // Collects the nodes from the bottom up and joins their names from the top down. With root
    // "/d", node 1 "a" under 0 and node 2 "b" under 1, pathOf(2) collects 2, 1 and gives "/d/a/b".
    // The loop stops before node 0, whose name is empty and whose path is m_root.
    std::vector<int> chain;
    for (int n = node; n > 0; n = m_nodes[static_cast<std::size_t>(n)].parent)
        chain.push_back(n);
    std::string path = m_root;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!NativePath::endsWithSeparator(path))
            path += NativePath::Separator;
        path += m_nodes[static_cast<std::size_t>(*it)].name;
    }
    return path;
}

std::string KeptFiles::Impl::keptPathOf(const Kept& kept) const
{
    const Holder& holder = m_holders[static_cast<std::size_t>(kept.holder)];
    return NativePath::join(pathOf(holder.node, holder.name), kept.heldName);
}

// Takes the state that restoreAll sets back, so it must run before anything in the folder is
// changed. `fd` is only borrowed.
int KeptFiles::Impl::addNode(int parent, const std::string& name, int fd)
{
    struct stat st;
    if (systemCalls().fstat(fd, &st) != 0)
        fail(KeepOperation, parent < 0 ? m_root : pathOf(parent, name), errno);
    // The mask 07777 keeps the permission bits with set-user-ID, set-group-ID and sticky, and
    // drops the file type, which fchmod does not take.
    Node node{parent, name, st.st_dev, st.st_ino, static_cast<mode_t>(st.st_mode & 07777), {st.st_atim, st.st_mtim},
              false, false, {}};
    node.recordKnown = readRecord(fd, node.record, node.recordPresent);
    m_nodes.push_back(std::move(node));
    const int index = static_cast<int>(m_nodes.size() - 1);
    if (parent >= 0)
        m_children.emplace(std::make_pair(parent, name), index);
    return index;
}

// Gives the node for a folder named below `parent`, recording it on first sight. A known folder
// must still have the device and inode it was recorded with, otherwise the call fails with
// FolderChanged.
int KeptFiles::Impl::childNode(int parent, const std::string& name, int parentFd, Failure::Operation operation)
{
    Descriptor fd(openWithRoom(parentFd, name.c_str(), FolderFlags));
    // ELOOP comes from O_NOFOLLOW meeting a symbolic link; it is reported as ENOTDIR, since for
    // this code a link is not a folder.
    if (!fd.valid())
        fail(operation, pathOf(parent, name), errno == ELOOP ? ENOTDIR : errno);
    const auto found = m_children.find({parent, name});
    if (found != m_children.end()) {
        struct stat st;
        const Node& known = m_nodes[static_cast<std::size_t>(found->second)];
        if (systemCalls().fstat(fd.get(), &st) != 0 || !sameFolder(st, known.device, known.inode))
            failBecause(operation, pathOf(parent, name), Failure::Reason::FolderChanged);
        return found->second;
    }
    return addNode(parent, name, fd.get());
}

// Adds read, write and enter for the owner and notes the mode from before: 0555 becomes 0755, and
// 0555 goes into m_lifted. Failure is silent, as the operation that needed the rights then reports
// its own error.
void KeptFiles::Impl::giveOwnerRights(int node, int fd)
{
    struct stat st;
    if (systemCalls().fstat(fd, &st) != 0 || (st.st_mode & S_IRWXU) == S_IRWXU)
        return;
    if (systemCalls().fchmod(fd, (st.st_mode & 07777) | S_IRWXU) == 0)
        m_lifted.emplace_back(node, static_cast<mode_t>(st.st_mode & 07777));
}

// Moves the cached cursor from the folder it is on to `node` by the shortest way through the
// recorded tree. Each folder it opens is compared with its record, so a folder that was swapped or
// moved ends in a Failure instead of a change in the wrong place.
int KeptFiles::Impl::openNode(int node, Failure::Operation operation, bool repair)
{
    // The nodes from the root down to the wanted one, root included, so chain[0] is always node 0.
    std::vector<int> chain;
    for (int n = node; n >= 0; n = m_nodes[static_cast<std::size_t>(n)].parent)
        chain.push_back(n);
    std::reverse(chain.begin(), chain.end());

    // Up from where the last call left off, as far as the two paths share,
    // each step checked to arrive where it should.
    std::size_t start = 0;
    if (m_cursor.valid()) {
        std::vector<int> from;
        for (int n = m_cursorNode; n >= 0; n = m_nodes[static_cast<std::size_t>(n)].parent)
            from.push_back(n);
        std::reverse(from.begin(), from.end());
        std::size_t common = 0;
        while (common < from.size() && common < chain.size() && from[common] == chain[common])
            ++common;
        // With the cursor on 0, 1, 3 and the target 0, 1, 2, 5, two nodes are shared. One step up
        // goes from 3 to 1, then 2 and 5 are opened below. Node 0 is shared by all paths, so level
        // is at least 2 here and level - 2 stays in range.
        for (std::size_t level = from.size(); level > common && m_cursor.valid(); --level) {
            Descriptor up(openWithRoom(m_cursor.get(), "..", FolderFlags));
            // ".." leads elsewhere if the folder was moved meanwhile, so the parent is compared
            // with its record. On a mismatch or an error the cursor is dropped and the way starts
            // again from the root.
            const Node& expected = m_nodes[static_cast<std::size_t>(from[level - 2])];
            struct stat st;
            if (up.valid() && systemCalls().fstat(up.get(), &st) == 0 && sameFolder(st, expected.device, expected.inode))
                m_cursor = std::move(up);
            else
                m_cursor.reset();
        }
        if (m_cursor.valid())
            start = common;
    }
    if (!m_cursor.valid()) {
        m_cursor = posix::openFolder(m_root, operation);
        struct stat st;
        // The root is opened by its path again, and that path may now lead to another folder, so
        // it is compared with node 0 before anything below it is touched.
        if (systemCalls().fstat(m_cursor.get(), &st) != 0 || !sameFolder(st, m_nodes[0].device, m_nodes[0].inode)) {
            m_cursor.reset();
            failBecause(operation, m_root, Failure::Reason::FolderChanged);
        }
        if (repair)
            giveOwnerRights(0, m_cursor.get());
        start = 1;
    }
    // start is at least 1 here: either the shared part, which holds the root, or 1 after the root
    // was opened anew.
    m_cursorNode = chain[start - 1];

    for (std::size_t level = start; level < chain.size(); ++level) {
        const Node& next = m_nodes[static_cast<std::size_t>(chain[level])];
        Descriptor down(openWithRoom(m_cursor.get(), next.name.c_str(), FolderFlags));
        if (!down.valid()) {
            // errno is saved first, because closing the cursor and building the path could change
            // it.
            const int error = errno == ELOOP ? ENOTDIR : errno;
            m_cursor.reset();
            fail(operation, pathOf(chain[level]), error);
        }
        struct stat st;
        if (systemCalls().fstat(down.get(), &st) != 0 || !sameFolder(st, next.device, next.inode)) {
            m_cursor.reset();
            failBecause(operation, pathOf(chain[level]), Failure::Reason::FolderChanged);
        }
        if (repair)
            giveOwnerRights(chain[level], down.get());
        m_cursor = std::move(down);
        // Kept in step with m_cursor at each level, since the next call works out its way up from
        // this node.
        m_cursorNode = chain[level];
    }
    // m_cursor still owns this descriptor. The next openNode call may close it, so callers must
    // take the new value each time and must not close it themselves.
    return m_cursor.get();
}

// Makes a holding folder in `node`, with its manifest, and returns its index. It becomes usable
// only after the manifest header and both directory entries are synced.
int KeptFiles::Impl::makeHolder(int node, int folderFd)
{
    for (int attempt = 0;; ++attempt) {
        char name[40];
        // The prefix has 13 characters and the number 16, so with the ending null 30 of the 40
        // bytes are used.
        std::snprintf(name, sizeof name, ".nerika-kept-%016llx", static_cast<unsigned long long>(m_random()));
        // Mode 0700 lets only the owner in, so the held files are not open to others through this
        // folder.
        if (systemCalls().mkdirat(folderFd, name, 0700) != 0) {
            // A name already taken gets a new random one. Attempts 0 to 99 may go on after EEXIST,
            // so the 101st failure is reported; any other error is reported at once.
            if (errno == EEXIST && attempt < 100)
                continue;
            fail(KeepOperation, pathOf(node, name), errno);
        }
        Descriptor fd(openWithRoom(folderFd, name, FolderFlags));
        if (!fd.valid())
            fail(KeepOperation, pathOf(node, name), errno);
        struct stat st;
        if (systemCalls().fstat(fd.get(), &st) != 0)
            fail(KeepOperation, pathOf(node, name), errno);
        // The manifest, and the holding folder's entry, are on disk before
        // anything is held in it.
        Descriptor manifest(openWithRoom(fd.get(), ManifestName, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!manifest.valid() || !appendSynced(manifest.get(), ManifestHeader) || systemCalls().fsync(fd.get()) != 0
            || systemCalls().fsync(folderFd) != 0)
            fail(KeepOperation, pathOf(node, name) + "/" + ManifestName, errno);
        m_holders.push_back({node, name, std::move(fd), std::move(manifest)});
        const int index = static_cast<int>(m_holders.size() - 1);
        // Replaces an earlier holder for the device, so folders looked at later start with the
        // newest one.
        m_holderOnDevice[st.st_dev] = index;
        return index;
    }
}

std::string KeptFiles::Impl::manifestLine(int holder, int node, const std::string& name,
                                          const std::string& heldName) const
{
    // The place relative to the folder that holds the holding folder.
    const std::string base = pathOf(m_holders[static_cast<std::size_t>(holder)].node);
    // With the holder in "/d", the place "/d/a/x" becomes "a/x": the base and one separator are
    // cut off. With "/" as base the separator is already part of it, so nothing more is cut.
    const std::string full = pathOf(node, name);
    const std::string relative = full.size() > base.size() ? full.substr(base.size() + (NativePath::endsWithSeparator(base) ? 0 : 1)) : name;
    // The place is written as hex, so a space or newline in a file name cannot be mistaken for the
    // end of a field or line.
    return heldName + " " + hexOf(relative) + "\n";
}

void KeptFiles::Impl::keep(int node, int folderFd, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    // All names are checked before the manifest is written or anything moves, so a missing entry
    // or a folder among them stops the call with nothing half done.
    for (const std::string& name : names) {
        struct stat st;
        if (systemCalls().fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            fail(KeepOperation, pathOf(node, name), errno);
        if (S_ISDIR(st.st_mode))
            failBecause(KeepOperation, pathOf(node, name), Failure::Reason::Folder);
    }

    const dev_t device = m_nodes[static_cast<std::size_t>(node)].device;
    const auto onDevice = m_holderOnDevice.find(device);
    // An existing holder for the device is used first. Otherwise the root's own volume gets its
    // holder in the root, and another volume gets it in the folder at hand, the one place known to
    // be on that volume.
    int holder = onDevice != m_holderOnDevice.end() ? onDevice->second
        : device == m_nodes[0].device                ? makeHolder(0, m_rootFd.get())
                                                     : makeHolder(node, folderFd);
    // Every place first, in one write put on disk; then the moves.
    const std::size_t firstHeld = m_nextHeld;
    // The numbers are used up before the write. If it fails they are not given out again, so a
    // line that did reach the manifest can never name a different entry held later.
    m_nextHeld += names.size();
    std::string lines;
    for (std::size_t i = 0; i < names.size(); ++i)
        lines += manifestLine(holder, node, names[i], std::to_string(firstHeld + i));
    if (!appendSynced(m_holders[static_cast<std::size_t>(holder)].manifest.get(), lines))
        fail(KeepOperation, pathOf(m_holders[static_cast<std::size_t>(holder)].node,
                                   m_holders[static_cast<std::size_t>(holder)].name) + "/" + ManifestName, errno);

    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string heldName = std::to_string(firstHeld + i);
        int into = holder;
        bool lifted = false;
        // Tries the move until it succeeds or fails for good. It cannot go on endlessly: a holder
        // made in `node` rules out the EXDEV branch, and `lifted` allows one try after EACCES.
        for (;;) {
            if (systemCalls().renameat(folderFd, name.c_str(), m_holders[static_cast<std::size_t>(into)].fd.get(),
                           heldName.c_str())
                == 0)
                break;
            // The device number alone does not settle it: one file system mounted at two places
            // has the same number, yet a rename between the mounts gives EXDEV.
            if (errno == EXDEV && m_holders[static_cast<std::size_t>(into)].node != node) {
                // A mount below the folder: it gets a holding folder (and a
                // manifest) of its own.
                into = makeHolder(node, folderFd);
                // The new manifest needs the line before the move, like the first one did. The
                // line in the first manifest stays; putBackLeftBehind passes over it, as nothing
                // is held there under that number.
                if (!appendSynced(m_holders[static_cast<std::size_t>(into)].manifest.get(),
                                  manifestLine(into, node, name, heldName)))
                    fail(KeepOperation, pathOf(node, name), errno);
                continue;
            }
            if (errno == EACCES && !lifted) {
                // A folder that the owner made read-only: the copy would lift
                // that too; its mode is set back when the run is undone.
                lifted = true;
                giveOwnerRights(node, folderFd);
                continue;
            }
            fail(KeepOperation, pathOf(node, name), errno);
        }
        // Noted only after the move succeeded, so restoreAll and discardAll never look for an
        // entry that stayed in its place.
        m_kept.push_back({node, name, into, heldName, true});
        ++m_keptNow;
    }
}

void KeptFiles::Impl::moveAside(const std::string& relativePath)
{
    // Splits the path and drops empty and "." parts: "a//./b" gives a and b. A path with no parts
    // left, such as "" or ".", means the kept folder itself and is refused.
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    while (from <= relativePath.size()) {
        const auto to = relativePath.find(NativePath::Separator, from);
        const std::string part = relativePath.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        if (to == std::string::npos)
            break;
        from = to + 1;
    }
    if (parts.empty())
        failBecause(KeepOperation, NativePath::join(m_root, relativePath), Failure::Reason::KeptFolderItself);
    // Refused before any folder is opened, since ".." could lead out of the kept folder.
    for (const std::string& part : parts) {
        if (part == "..")
            failBecause(KeepOperation, NativePath::join(m_root, relativePath), Failure::Reason::OutOfKeptFolder);
    }
    int node = 0;
    int fd = openNode(0, KeepOperation, false);
    // Goes down through all parts but the last. childNode records the folder while `fd` is still
    // the open parent; openNode then moves the cursor onto it, so `fd` must be taken anew each
    // round.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        node = childNode(node, parts[i], fd, KeepOperation);
        fd = openNode(node, KeepOperation, false);
    }
    keep(node, fd, {parts.back()});
}

// Compares source and destination folder by folder and keeps aside the entries that a file or link
// of the source would replace. The destination is only read and moved from here; the copying
// itself happens elsewhere.
void KeptFiles::Impl::keepWhatACopyReplaces(const std::string& source, NativeFileSystem::CopyScope scope)
{
    using posix::Purpose;
    // Both trees are walked as the copy walks them, one folder of each side
    // at a time, in the order the copy reaches them.
    struct stat st;
    const int sourceRoot = posix::folderAt(Purpose::CopySource, source, KeepOperation);
    if (systemCalls().fstat(sourceRoot, &st) != 0)
        fail(KeepOperation, source, errno);
    const dev_t rootDevice = m_nodes[0].device;
    const ino_t rootInode = m_nodes[0].inode;
    // Copying a folder onto itself would first move its own files away, so it is refused by
    // identity, whichever paths were given.
    if (st.st_dev == rootDevice && st.st_ino == rootInode)
        failBecause(KeepOperation, m_root, Failure::Reason::SameFolder);
    struct stat destinationStatus;
    if (systemCalls().fstat(posix::folderAt(Purpose::CopyDestination, m_root, KeepOperation), &destinationStatus) != 0)
        fail(KeepOperation, m_root, errno);
    if (!sameFolder(destinationStatus, rootDevice, rootInode))
        failBecause(KeepOperation, m_root, Failure::Reason::FolderChanged);

    // A folder still to be looked at: found in both trees as `name` of the
    // destination's `parent` (node 0 for the kept folder itself).
    struct Pending {
        int parent;
        std::string name;
        std::string sourcePath;
    };
    // A stack of folders found on both sides. Parent -1 marks the top pair, for which node 0
    // already exists.
    std::vector<Pending> pending{{-1, {}, source}};
    while (!pending.empty()) {
        Pending at = std::move(pending.back());
        pending.pop_back();
        const bool top = at.parent < 0;
        int node = 0;
        int sourceFd = sourceRoot;
        int destinationFd = -1;
        if (top) {
            destinationFd = posix::folderAt(Purpose::CopyDestination, m_root, KeepOperation);
        } else {
            sourceFd = posix::folderAt(Purpose::CopySource, at.sourcePath, KeepOperation);
            struct stat childStatus;
            if (systemCalls().fstat(sourceFd, &childStatus) != 0)
                fail(KeepOperation, at.sourcePath, errno);
            // The copy does not copy the destination into itself.
            if (childStatus.st_dev == rootDevice && childStatus.st_ino == rootInode)
                continue;
            const std::string destinationPath = pathOf(at.parent, at.name);
            destinationFd = posix::folderAt(Purpose::CopyDestination, destinationPath, KeepOperation);
            // Recorded before its entries are listed and moved, so that the saved times are the
            // ones from before this walk read or changed the folder.
            node = addNode(at.parent, at.name, destinationFd);
        }
        // The destination's entries by name, so that each source entry needs one lookup instead of
        // a search through the whole folder.
        std::unordered_map<std::string, EntryKind> present;
        for (auto& [name, kind] : entriesOf(destinationFd, pathOf(node)))
            present.emplace(std::move(name), kind);
        // Unless the scope is WholeContent, files directly in the top folder are left out; those
        // in folders below are looked at in either case.
        const bool filesToo = scope == NativeFileSystem::CopyScope::WholeContent || !top;
        std::vector<std::string> replaced;
        std::vector<std::string> folders;
        for (const auto& [name, kind] : entriesOf(sourceFd, at.sourcePath)) {
            const auto there = present.find(name);
            if (there == present.end())
                continue;
            // Only a folder on both sides is followed further. A folder meeting a file, or a file
            // meeting a folder, keeps nothing aside.
            if (kind == EntryKind::Folder) {
                if (there->second == EntryKind::Folder)
                    folders.push_back(name);
            } else if (kind == EntryKind::FileOrLink && filesToo && there->second != EntryKind::Folder) {
                replaced.push_back(name);
            }
        }
        keep(node, destinationFd, replaced);
        // The first folder is looked at next, as the copy goes.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            pending.push_back({node, *it, NativePath::join(at.sourcePath, *it)});
    }
}

// Removes the holding folders and forgets them. It must come after the entries are settled,
// because m_kept refers to m_holders by index and the list is emptied at the end.
void KeptFiles::Impl::removeHolders(std::vector<Failure>& problems, Failure::Operation operation)
{
    for (Holder& holder : m_holders) {
        if (!holder.fd.valid())
            continue;
        // The manifest goes with the last kept entry, and only then.
        bool empty = true;
        for (const Kept& kept : m_kept)
            empty = empty && !(kept.kept && &m_holders[static_cast<std::size_t>(kept.holder)] == &holder);
        // The folder can only be removed once the manifest is out of it. While an entry is still
        // held, the manifest stays, so a later run can tell where that entry belongs.
        if (empty)
            systemCalls().unlinkat(holder.fd.get(), ManifestName, 0);
        holder.manifest.reset();
        holder.fd.reset();
        try {
            // Removing the folder needs write permission in its parent, hence the repair. Rights
            // lifted here are set back by the caller, which is why both callers do this before
            // their last pass over the folders.
            const int parent = openNode(holder.node, RemoveOperation, true);
            // A folder that still holds entries is no new problem: discardAll has already reported
            // those. POSIX allows either ENOTEMPTY or EEXIST for it.
            if (systemCalls().unlinkat(parent, holder.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOTEMPTY && errno != EEXIST)
                problems.push_back(Failure(pathOf(holder.node, holder.name), operation, errno, errorText(errno))
                                       .withKeptAt(pathOf(holder.node, holder.name)));
        } catch (const Failure& error) {
            problems.push_back(settling(pathOf(holder.node, holder.name), pathOf(holder.node, holder.name), operation, error));
        }
    }
    m_holders.clear();
    m_holderOnDevice.clear();
}

// Moves the entries back, removes the holders, then sets the folders back, in that order, since
// the first two steps change folder times and may lift rights. Failures are gathered and returned,
// so one bad entry does not stop the rest.
std::vector<Failure> KeptFiles::Impl::restoreAll(const std::function<void()>& entryDone)
{
    settled = true;
    std::vector<Failure> problems;
    for (Kept& kept : m_kept) {
        if (!kept.kept)
            continue;
        // Called before the entry is tried, so entries that then fail are counted too; those
        // settled earlier are not.
        if (entryDone)
            entryDone();
        try {
            const int folder = openNode(kept.node, RestoreOperation, true);
            const Holder& holder = m_holders[static_cast<std::size_t>(kept.holder)];
            // The rename replaces a file that the copy put there in one step, so the place is
            // never empty in between.
            if (systemCalls().renameat(holder.fd.get(), kept.heldName.c_str(), folder, kept.name.c_str()) != 0)
                fail(RestoreOperation, pathOf(kept.node, kept.name), errno);
            // Changed only after the rename succeeded. An entry that failed stays held and
            // counted, and another restoreAll call tries just those.
            kept.kept = false;
            --m_keptNow;
        } catch (const Failure& error) {
            const std::string path = pathOf(kept.node, kept.name);
            problems.push_back(settling(path, keptPathOf(kept), RestoreOperation, error));
        }
    }
    // While an entry is still held, the holders stay open and in the list, as keptPathOf and a
    // further try need them.
    if (m_keptNow == 0)
        removeHolders(problems, RestoreOperation);

    // The folders as they were found, deepest first (a child's times are set
    // before its parent's would change again).
    for (std::size_t i = m_nodes.size(); i-- > 0;) {
        // Going backwards through the indexes reaches children before parents. It also leaves a
        // parent's lifted rights in place until the folders below it are done. For a folder
        // recorded twice, the earliest record is applied last and wins.
        const Node& node = m_nodes[i];
        const int index = static_cast<int>(i);
        try {
            const int fd = openNode(index, RestoreOperation, false);
            if (node.recordKnown) {
                std::string now;
                bool nowPresent = false;
                readRecord(fd, now, nowPresent);
                // A record that was there is written back if it is gone or differs; one that was
                // not there is removed if it has appeared. An unchanged record is not touched.
                if (node.recordPresent && (!nowPresent || now != node.record)) {
                    if (posix::setNamed(posix::StoreFile{fd}, posix::RecordName, node.record.data(),
                                        node.record.size())
                        != 0)
                        fail(RestoreOperation, pathOf(index), errno);
                } else if (!node.recordPresent && nowPresent && posix::removeNamed(posix::StoreFile{fd}, posix::RecordName) != 0) {
                    fail(RestoreOperation, pathOf(index), errno);
                }
            }
            // Sets the full mode from the record, which also undoes rights lifted on the way. That
            // is why m_lifted is simply cleared below.
            if (systemCalls().fchmod(fd, node.mode) != 0 || systemCalls().futimens(fd, node.times) != 0)
                fail(RestoreOperation, pathOf(index), errno);
        } catch (const Failure& error) {
            problems.push_back(settling(pathOf(index), pathOf(index), RestoreOperation, error));
        }
    }
    m_lifted.clear();
    m_cursor.reset();
    return problems;
}

// Deletes the held entries for good and keeps what the copy wrote. Unlike restoreAll it leaves the
// folders' recorded times, modes and attribute records unused.
std::vector<Failure> KeptFiles::Impl::discardAll(const std::function<void()>& entryDone)
{
    // What the copy did to the folders stays; only rights lifted from here on go back.
    m_lifted.clear();
    settled = true;
    std::vector<Failure> problems;
    for (Kept& kept : m_kept) {
        if (!kept.kept)
            continue;
        if (entryDone)
            entryDone();
        const Holder& holder = m_holders[static_cast<std::size_t>(kept.holder)];
        // Flag 0 removes files and links but not folders, which is enough because keep refuses
        // folders. On failure the entry stays held and its place stays in the manifest.
        if (systemCalls().unlinkat(holder.fd.get(), kept.heldName.c_str(), 0) != 0) {
            problems.push_back(Failure(pathOf(kept.node, kept.name), RemoveOperation, errno, errorText(errno))
                                   .withKeptAt(keptPathOf(kept)));
            continue;
        }
        kept.kept = false;
        --m_keptNow;
    }
    removeHolders(problems, RemoveOperation);
    // Rights lifted on the way go back to what the copy left.
    for (auto it = m_lifted.rbegin(); it != m_lifted.rend(); ++it) {
        try {
            // Goes backwards, so a folder gets its old mode while its parents, lifted earlier, can
            // still be entered. No repair here, or openNode would lift the same rights again.
            if (systemCalls().fchmod(openNode(it->first, RemoveOperation, false), it->second) != 0)
                fail(RemoveOperation, pathOf(it->first), errno);
        } catch (const Failure& error) {
            problems.push_back(settling(pathOf(it->first), pathOf(it->first), RemoveOperation, error));
        }
    }
    m_lifted.clear();
    m_cursor.reset();
    return problems;
}

// ---------------------------------------------------------------------------

KeptFiles::KeptFiles(const std::string& folder)
    : m_impl(std::make_unique<Impl>(folder))
{
}

// Steps in only if neither restoreAll nor discardAll was called. Entries they could not settle are
// not tried again here; they stay in their holding folder with its manifest.
KeptFiles::~KeptFiles()
{
    // A run that ended without saying how: nothing is lost.
    if (m_impl && !m_impl->settled && m_impl->size() > 0)
        m_impl->restoreAll();
}

void KeptFiles::keepWhatACopyReplaces(const std::string& source, NativeFileSystem::CopyScope scope)
{
    m_impl->keepWhatACopyReplaces(source, scope);
}

void KeptFiles::moveAside(const std::string& relativePath)
{
    m_impl->moveAside(relativePath);
}

std::size_t KeptFiles::size() const noexcept
{
    return m_impl->size();
}

std::vector<Failure> KeptFiles::restoreAll(const std::function<void()>& entryDone)
{
    return m_impl->restoreAll(entryDone);
}

std::vector<Failure> KeptFiles::discardAll(const std::function<void()>& entryDone)
{
    return m_impl->discardAll(entryDone);
}

// Puts back what an earlier run left in holding folders directly inside `folder` and returns how
// many entries went back. It needs nothing but the disk, and a folder that cannot be opened gives
// 0 without a problem being added.
std::size_t KeptFiles::putBackLeftBehind(const std::string& folder, std::vector<Failure>& problems)
{
    Descriptor root;
    try {
        root = posix::openFolder(folder, RestoreOperation);
    } catch (const Failure&) {
        return 0;
    }
    std::size_t putBack = 0;
    std::vector<std::string> holders;
    for (auto& [name, kind] : entriesOf(root.get(), folder))
        if (kind == EntryKind::Folder && name.rfind(HolderPrefix, 0) == 0)
            holders.push_back(name);
    for (const std::string& holderName : holders) {
        const std::string holderPath = NativePath::join(folder, holderName);
        Descriptor holder(openWithRoom(root.get(), holderName.c_str(), FolderFlags));
        if (!holder.valid())
            continue;
        // O_NONBLOCK keeps the open from waiting for a writer if a pipe has this name; the S_ISREG
        // check then turns away whatever is not a regular file.
        Descriptor manifest(openWithRoom(holder.get(), ManifestName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!manifest.valid() || systemCalls().fstat(manifest.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            problems.push_back(
                Failure(holderPath, RestoreOperation, Failure::Reason::NoManifest).withKeptAt(holderPath));
            continue;
        }
        std::string text;
        char buffer[1 << 16];
        for (ssize_t got; (got = systemCalls().read(manifest.get(), buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        // A manifest with another first line is not interpreted at all; its holding folder is
        // reported and left as it is.
        if (text.rfind(ManifestHeader, 0) != 0) {
            problems.push_back(
                Failure(holderPath, RestoreOperation, Failure::Reason::ForeignManifest).withKeptAt(holderPath));
            continue;
        }
        // Turns false when a held entry could not be moved. The holder and manifest then stay, and
        // a later call passes over the entries already back and tries the rest.
        bool allBack = true;
        // Starts right after the header, at offset 20, and takes one line at a time.
        for (std::size_t at = std::string(ManifestHeader).size(); at < text.size();) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                break; // cut off: its entry was never moved
            const std::string_view line = std::string_view(text).substr(at, end - at);
            at = end + 1;
            // The line is split at its first space: the held name before it, the place in hex
            // after it.
            const std::size_t space = line.find(' ');
            std::string relative;
            if (space == std::string_view::npos || !fromHex(line.substr(space + 1), relative) || relative.empty())
                continue;
            const std::string heldName(line.substr(0, space));
            struct stat held;
            if (systemCalls().fstatat(holder.get(), heldName.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // never moved, or already back
            const std::string place = NativePath::join(folder, relative);
            // The place's folder, one component at a time, never through a link.
            Descriptor at_(systemCalls().duplicate(root.get(), 0));
            std::string name = relative;
            bool reached = at_.valid();
            // For "a/b/x" this opens a, then b below it, and leaves "x" as the name to move to. A
            // part that is empty, "." or ".." ends the walk, so the place stays below the folder.
            for (std::size_t slash; reached && (slash = name.find('/')) != std::string::npos;) {
                const std::string part = name.substr(0, slash);
                name.erase(0, slash + 1);
                if (part.empty() || part == "." || part == "..") {
                    reached = false;
                    break;
                }
                at_ = Descriptor(openWithRoom(at_.get(), part.c_str(), FolderFlags));
                reached = at_.valid();
            }
            if (!reached || name.empty() || name == "." || name == ".."
                || systemCalls().renameat(holder.get(), heldName.c_str(), at_.get(), name.c_str()) != 0) {
                allBack = false;
                const int error = reached ? errno : ENOENT;
                problems.push_back(Failure(place, RestoreOperation, error, errorText(error))
                                       .withKeptAt(NativePath::join(holderPath, heldName)));
                continue;
            }
            ++putBack;
        }
        // The manifest has to go first, since a folder can only be removed when it is empty.
        if (allBack) {
            manifest.reset();
            systemCalls().unlinkat(holder.get(), ManifestName, 0);
            holder.reset();
            if (systemCalls().unlinkat(root.get(), holderName.c_str(), AT_REMOVEDIR) != 0)
                problems.push_back(Failure(holderPath, RestoreOperation, errno, errorText(errno)).withKeptAt(holderPath));
        }
    }
    return putBack;
}

} // namespace nerika
