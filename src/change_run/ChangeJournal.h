#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "attribute_change/AttributeChange.h"
#include "change_run/ChangeRecorder.h"
#include "platform/Failure.h"
#include "platform/FileState.h"

namespace nerika {

// The journal of `nerika-cli change --journal FILE`: a text file, one JSON
// object a line (see JsonText.h for how paths that are not UTF-8 are
// written), appended to, so that one file may hold several runs.
//
// Each run begins with a header line
//   {"journal": "nerika-cli", "version": 2, "start": "/abs/folder", "set": "H", "clear": "", "keep": true,
//    "umask": "0022"}
// ("start" is the folder the run's targets lie in: FOLDER, or in copy mode
// the destination, absolute and without "." or ".."; "umask" the creation
// mask of the process that changed the files), followed by one line for every
// file before it is changed:
//   {"path": "/abs/folder/a.txt", "attributes": "-H-A", "after": "RH-A",
//    "permissions": "0644", "records": [{"name": "user.DOSATTRIB", "bytes": "<hex>"}], "file": "2049:1234"}
// "attributes" and "permissions" are the file's state before the change,
// "records" the attribute record of the volume's store byte for byte (as
// lower-case hex), "after" the four bits that the change gives it, "file"
// the device and inode of the file itself. The files
// of a run are changed on several threads, so their lines come in the order
// in which the threads reach them, not in the order of the list; every
// file's line is in the file before the file is changed.
//
// A journal is made new, readable and writable by its owner alone; an
// existing one is appended to only when it is a regular file of the same
// user, no one else can write it, and it begins with a header. Reading
// trusts a journal only when its reader could have written it (see read()).
//
// As the change run's recorder, the journal takes lines from several threads
// at once. Each group of lines is written with one call, so that a run
// killed at any moment leaves every line of the files it changed; every
// FlushEvery lines a thread of the journal's own puts what is written on disk
// (the change does not wait for it), and sync() does so at once.
class ChangeJournal : public ChangeRecorder {
public:
    struct Entry {
        std::string path;
        FileState before;
        std::uint32_t after = 0;
        // The line of the journal it came from, counting from 1.
        std::size_t line = 0;
        // The creation mask of the run that wrote it.
        std::uint32_t creationMask = 022;
    };

    // A line that undo must not follow, and why.
    struct Refusal {
        std::size_t line = 0;
        // The path it names; empty when it names none.
        std::string path;
        // Why, with the reason's detail.
        Failure::Reason reason = Failure::Reason::None;
        std::string detail;
        // A last line cut off by a run that ended while writing it: its files
        // were never changed, so nothing of the run is left undone.
        bool cutOff = false;
    };

    struct Contents {
        std::vector<Entry> entries;
        std::vector<Refusal> refused;
    };

    static constexpr int Version = 2;

    static constexpr std::size_t FlushEvery = 1000;

    // Makes FILE new, or opens it for appending when it is a journal of this
    // user's that no one else can write (see above). Throws Failure
    // when it cannot, or may not (an empty name included).
    explicit ChangeJournal(const std::string& path);
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;
    ~ChangeJournal() override;

    // The run's header: where it works and what it does to every file.
    void beginRun(const std::string& start, const AttributeChange& change);
    // The lines of files about to be changed (any thread). Throws
    // Failure when they cannot be written; after a failure every
    // later call fails the same way, so that no line follows a cut-off one.
    void record(std::span<const ChangeRecorder::FileToChange> entries) override;
    // Waits until everything written is on disk. Throws Failure.
    void sync();

    const std::string& path() const noexcept { return m_path; }
    // Off: no thread of the journal's own puts the lines on disk as they
    // come; they reach it at sync() (they are in the system's hands as soon
    // as they are written, so a run killed keeps them all the same).
    void setFlushedAsItGoes(bool flushed) noexcept { m_flushedAsItGoes = flushed; }

    // The file lines written so far.
    std::size_t recorded() const noexcept { return m_recorded.load(std::memory_order_relaxed); }

    // Every entry of the journal at `path`, oldest first, and the lines that
    // cannot be followed: a path that is not absolute and normal or lies
    // outside its run's start, and a last line that is cut off (a run killed
    // while writing it) or cannot be read. The whole journal is refused
    // (Failure naming the journal, with the reason) unless it is a
    // regular file (never a link) owned by the reader or by root that no one
    // else can write, begins with a header of a version this program knows,
    // and every line but the last can be read.
    static Contents read(const std::string& path);

    // Whether `path` is absolute, without "." or ".." or empty components.
    static bool isNormalAbsolute(std::string_view path) noexcept;

private:
    // Writes `text` whole, holding m_mutex; a failure breaks the journal.
    void writeLocked(std::string_view text);
    void flushLoop();

    std::string m_path;
    int m_fd = -1;
    std::mutex m_mutex;
    // The first failure to write or flush (an errno); 0 while there is none.
    int m_failure = 0;
    std::size_t m_unflushed = 0;
    bool m_flushWanted = false;
    bool m_closing = false;
    bool m_folderSynced = false;
    bool m_flushedAsItGoes = true;
    std::condition_variable m_flushSignal;
    std::atomic<std::size_t> m_recorded{0};
    std::thread m_flusher;
};

} // namespace nerika
