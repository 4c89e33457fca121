#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/NativeFileSystem.h"

namespace nerika {

// The files of an existing folder that a copy into it is about to replace,
// kept aside until the caller knows how its run ended. A kept file is moved
// (renamed, never copied) into a hidden holding folder of mode 0700 on the
// same volume, made inside the folder itself (or inside the folder of a
// mount below it), so that putting it back is a rename too and brings back
// its content, mode, records and times exactly.
//
// Every folder is reached from the kept folder one component at a time,
// refusing symbolic links, and only a bounded number of descriptors is open
// at once, however deep the tree. Folders are never kept aside; those that
// were looked at have their mode, record and times noted, and restoreAll()
// sets them back as well.
//
// An object that goes without restoreAll() or discardAll() having been called
// puts back what it still keeps.
class KeptFiles {
public:
    // `folder`: an existing real folder (not a link), in folder-list form.
    // Throws Failure when it cannot be opened.
    explicit KeptFiles(const std::string& folder);
    ~KeptFiles();
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;

    // Keeps aside every entry of the folder's tree that copyfolder of
    // `source` with `scope` into the folder would replace: an entry that is
    // not a folder, at a place where the source has a file or a link. Only
    // folders that exist on both sides are gone into. Throws Failure
    // (with what was kept so far still kept).
    void keepWhatACopyReplaces(const std::string& source, NativeFileSystem::CopyScope scope);

    // Keeps aside one entry (not a folder), given relative to the folder with
    // the native separator. Throws Failure.
    void moveAside(const std::string& relativePath);

    // The number of entries kept now.
    std::size_t size() const noexcept;

    // A kept file that could not be put back (or, for discardAll(), removed)
    // is a Failure naming where it was, with keptAt() where it stays now,
    // never deleted.

    // Puts every kept entry back at its place (replacing what the copy wrote
    // there) and the noted folders' mode, record and times, then removes the
    // holding folders that are empty. `entryDone`, when given, is called after
    // each kept entry, put back or not.
    std::vector<Failure> restoreAll(const std::function<void()>& entryDone = {});

    // Removes every kept entry and the holding folders; `entryDone` as for
    // restoreAll().
    std::vector<Failure> discardAll(const std::function<void()>& entryDone = {});

    // What an earlier run left kept aside directly inside `folder` and could
    // not settle (it was killed, or the power went): each entry that a
    // holding folder's manifest names goes back to its place (replacing what
    // that run's copy wrote there), then the manifest and the holding folder
    // go. Returns how many came back; `problems` gets each that could not
    // (it stays where it is). The manifest is written, and put on disk,
    // before the first entry is moved aside.
    static std::size_t putBackLeftBehind(const std::string& folder, std::vector<Failure>& problems);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace nerika
