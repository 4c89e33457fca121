#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CopyReport.h"

namespace nerika {

// The operating system's file calls that FileSystemService is built from.
// One implementation per platform (posix/, win32/), picked by CMake. Paths are
// native strings (see NativePath.h); folder paths carry no trailing separator
// except a root. None of these follows a symbolic link at the last component.
// Failures throw Failure.
class NativeFileSystem {
public:
    enum class Kind { Missing, RegularFile, Folder, SymbolicLink, Other };

    struct Status {
        Kind kind = Kind::Missing;
        // The system's error code when the path could not be examined (Missing).
        int error = 0;
    };

    // What the path itself is, without following a link at its end.
    static Status status(const std::string& path) noexcept;
    // The same for a path that is expected to be a folder: where it is one,
    // the folder is reached as a listing of it will reach it, so that asking
    // first costs nothing more.
    static Status folderStatus(const std::string& path) noexcept;

    // The names of the regular files (into `files`) and of the real folders
    // (into `folders`) directly in `folder`, each sorted in byte order. Either
    // may be null. Links, devices, sockets and FIFOs go into neither.
    static void listFolder(const std::string& folder, std::vector<std::string>* files,
                           std::vector<std::string>* folders);
    // The same names one at a time, in the order the system gives them, to
    // `file` and `subfolder` (either may be empty); each name is valid for
    // the call only. For a caller that keeps them in a form of its own.
    using NameSink = std::function<void(std::string_view name)>;
    static void forEachName(const std::string& folder, const NameSink& file, const NameSink& subfolder);

    // The attribute word of a regular file. `readOnlyInStep`, when given,
    // receives whether the places that keep read-only (a record and the
    // write permission) say the same of it; where they differ, a change that
    // asks for read-only writes the file even when its word reads as asked.
    static std::uint32_t readAttributes(const std::string& path, bool* readOnlyInStep = nullptr);
    // Stores the four bits of AttributeBits::All; fails when the path is not a
    // regular file (a link included) or the platform cannot store the bits.
    static void writeAttributes(const std::string& path, std::uint32_t attributes);

    static void createFolder(const std::string& path);

    enum class CopyScope {
        // Everything in the source folder, its whole tree.
        WholeContent,
        // Only the folders directly in the source, each with its whole tree.
        FoldersOnly,
    };
    // Copies the source folder's content into the existing folder
    // `destination`, keeping attributes and permissions; links are copied as
    // links; files already in the destination are replaced. The source is
    // never changed. Entries that cannot be copied as files, folders or links
    // (FIFOs, devices, sockets) are left out; their source paths are appended
    // to `report->leftOut` when it is given. A file that a destination would
    // show as something else with its system attribute (ntfs-3g) is copied
    // without it, and named in `report->withoutSystem`. `fileCopied`, when
    // given, is called after
    // each regular file that was copied, on the calling thread. The folders
    // are made by the calling thread; the files may be copied on `threads`
    // threads (0: as many as the machine runs at once, at most 16; 1: the
    // calling thread alone), while `report`, the calls of `fileCopied` and
    // the failure that ends the copy come in the order of a copy in one thread.
    static void copyTree(const std::string& source, const std::string& destination, CopyScope scope,
                         CopyReport* report = nullptr, const std::function<void()>& fileCopied = {},
                         unsigned threads = 0);

    // Puts on disk everything written on the volume that holds `folder`
    // (reached as a copy's destination is, never through a link), and says
    // so only when the volume has written it all: a write that fails only on
    // its way to the disk (a full backing store) throws Failure here.
    static void syncVolume(const std::string& folder);

    // For a preview of a copy: what the destination would have shown the copy
    // of the regular file `file` in the folder `destination` as, were it
    // given the file's system attribute - the copy is then made without it
    // (see copyTree); nothing when the copy keeps its four bits. Reads only.
    static std::optional<CopyReport::Special> copiedWithoutSystem(const std::string& file,
                                                                  const std::string& destination);

    // Removes the folder and everything in it; links inside are removed, never
    // followed. Rights that the owner took away inside the tree are given back
    // as far as needed to remove it. `entryRemoved`, when given, is called
    // after each entry that is not a folder has gone.
    static void removeTree(const std::string& path, const std::function<void()>& entryRemoved = {});

    // The caches of the backend: the folder cache (the folders that the
    // walks reached, kept open per thread, which is what makes neighbouring
    // paths cheap within one stretch of work) and the volume cache (what
    // each volume answered, as whether it keeps link counts). After this
    // call every later walk, on every thread, opens each folder on its way
    // afresh and asks each volume again: nothing kept of the tree is trusted
    // beyond this point (the tree may have changed since, as while a run
    // waits for its confirmation). Each volume's store is learnt again when
    // the mount table changes.
    static void forgetCaches() noexcept;

    // Closes the folders that the folder cache of this thread keeps open, so
    // that a volume the program has looked at can be unmounted once a
    // stretch of work (a collection, a change run) is over.
    static void closeCachedFolders() noexcept;

    // Makes room in the process's table of open files for `count` more than
    // are open now (as far as the process's limit allows), before worker
    // threads that each hold several files open at once start: a table that
    // grows while several threads use it makes every one of them wait.
    // Returns how many of them the limit lets the process hold open besides
    // what else it opens (a quarter of the limit is left for that).
    static std::size_t makeRoomForOpenFiles(std::size_t count) noexcept;

    // Calls closeCachedFolders when it goes.
    class CachedFolderRelease {
    public:
        CachedFolderRelease() = default;
        CachedFolderRelease(const CachedFolderRelease&) = delete;
        CachedFolderRelease& operator=(const CachedFolderRelease&) = delete;
        ~CachedFolderRelease() { closeCachedFolders(); }
    };

private:

};

} // namespace nerika
