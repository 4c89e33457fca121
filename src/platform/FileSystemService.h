#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CopyReport.h"
#include "platform/File.h"
#include "platform/Failure.h"
#include "platform/Folder.h"

namespace nerika {

// Every operation on files and folders goes through this object. It holds no
// state: a procedure makes one at its start and drops it at its end.
// Failures throw Failure.
class FileSystemService {
public:
    // A regular file that exists and is not a symbolic link.
    File getfile(const std::string& path) const;
    // A folder that exists and is not a symbolic link.
    Folder getfolder(const std::string& path) const;
    // True only for an existing regular file (not a folder, not a link).
    bool fileexists(const std::string& path) const noexcept;
    // True only for an existing folder (not a link to one).
    bool folderexists(const std::string& path) const noexcept;
    // Creates one folder; its parent exists.
    void createfolder(const std::string& path) const;
    // Copies the content of the folder `source` (its whole tree) into the
    // existing folder `destination`: a file at R relative to the source ends
    // up at destination + R. A root followed by "*" as source copies every
    // folder directly in the root, with its content, and no file of the root.
    // Copies keep their originals' attributes; links are copied as links;
    // files already in the destination are overwritten. FIFOs, devices and
    // sockets are not copied; their paths go into `report->leftOut` when it is
    // given, and those of files copied without their system attribute (see
    // NativeFileSystem::copyTree) into `report->withoutSystem`.
    // `fileCopied`, when given, is called after each file that was copied.
    // The files may be copied on `threads` threads (0: as many as the machine
    // runs, at most 16; 1: the calling thread alone); what the copy reports
    // comes in the same order either way.
    void copyfolder(const std::string& source, const std::string& destination,
                    CopyReport* report = nullptr, const std::function<void()>& fileCopied = {},
                    unsigned threads = 0) const;
    // Removes the folder with everything in it, never following a link out of
    // it; `entryRemoved`, when given, is called after each entry that is not a
    // folder has gone.
    void deletefolder(const std::string& path, const std::function<void()>& entryRemoved = {}) const;

    // Puts on disk everything written on the volume that holds `folder`, and
    // says so only when the volume has written it all (see
    // NativeFileSystem::syncVolume).
    void syncvolume(const std::string& folder) const;
    // For a preview of a copy: what the destination would show the copy of
    // `file` in `destination` as, were it given the file's system attribute
    // (see NativeFileSystem::copiedWithoutSystem).
    std::optional<CopyReport::Special> copiedwithoutsystem(const std::string& file,
                                                          const std::string& destination) const;

    // The names of the regular files and of the real folders directly in
    // `folder`, each sorted in byte order, from one listing; either may be
    // null.
    void listfolder(const std::string& folder, std::vector<std::string>* files,
                    std::vector<std::string>* folders) const;
    // The names of the regular files directly in `folder`, one at a time, in
    // the order the system gives them (each valid for the call only): for a
    // caller that keeps many of them in a form of its own.
    void forEachFileName(const std::string& folder, const std::function<void(std::string_view name)>& each) const;
    // The attribute word of a regular file, as File::Attributes gives it.
    // `readOnlyInStep`, when given, receives whether the places that keep
    // read-only (a record and the write permission) say the same of it.
    std::uint32_t attributesof(const std::string& path, bool* readOnlyInStep = nullptr) const;

    // The platform keeps caches of the tree between calls (the folders its
    // walks reached, what each volume answered). A procedure forgets them
    // where the tree may have changed since it last looked (a new
    // collection, a run confirmed after its question): every later call, on
    // every thread, meets the tree as it is now.
    static void forgetCaches() noexcept;
    // Closes the folders that the calls of this thread keep cached when it
    // goes, so that a volume looked at can be unmounted once a procedure ends.
    class CachedFolderRelease {
    public:
        CachedFolderRelease() = default;
        CachedFolderRelease(const CachedFolderRelease&) = delete;
        CachedFolderRelease& operator=(const CachedFolderRelease&) = delete;
        ~CachedFolderRelease();
    };
    // Makes room for `count` more open files before threads that each hold
    // several open at once start, and says how many of them the process may
    // hold (see NativeFileSystem::makeRoomForOpenFiles).
    static std::size_t makeRoomForOpenFiles(std::size_t count) noexcept;
};

} // namespace nerika
