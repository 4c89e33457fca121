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

#include "change_run/ChangeRecorder.h"
#include "platform/FileState.h"

namespace nerika::cli {

// The journal of `nerika-cli change --journal FILE`: a text file, one JSON
// object a line (see JsonText.h for how paths that are not UTF-8 are
// written), appended to, so that one file may hold several runs.
//
// Each run begins with a header line
//   {"journal": "nerika-cli", "version": 1, "start": "/abs/folder", "set": "H", "clear": "", "keep": true}
// ("start" is the folder the run's targets lie in: FOLDER, or in copy mode
// the destination), followed by one line for every file before it is changed:
//   {"path": "/abs/folder/a.txt", "attributes": "-H-A", "after": "RH-A",
//    "permissions": "0644", "records": [{"name": "user.DOSATTRIB", "bytes": "<hex>"}]}
// "attributes" and "permissions" are the file's state before the change,
// "records" the attribute record of the volume's store byte for byte (as
// lower-case hex), "after" the four bits that the change gives it. The files
// of a run are changed on several threads, so their lines come in the order
// in which the threads reach them, not in the order of the list; every
// file's line is in the file before the file is changed.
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
    };

    static constexpr std::size_t FlushEvery = 1000;

    // Opens FILE for appending (creating it when missing). Throws
    // FileSystemError when it cannot.
    explicit ChangeJournal(const std::string& path);
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;
    ~ChangeJournal() override;

    void beginRun(const std::string& start, std::uint32_t setBits, std::uint32_t clearBits, bool keepOriginal);
    // The lines of files about to be changed (any thread). Throws
    // FileSystemError when they cannot be written; after a failure every
    // later call fails the same way, so that no line follows a cut-off one.
    void record(std::span<const ChangeRecorder::Entry> entries) override;
    // Waits until everything written is on disk. Throws FileSystemError.
    void sync();

    // The file lines written so far.
    std::size_t recorded() const noexcept { return m_recorded.load(std::memory_order_relaxed); }

    // Every entry of the journal at `path`, oldest first. A last line that is
    // cut off (a run killed while writing it) is left out; any other line that
    // cannot be read makes it throw std::runtime_error naming the line.
    static std::vector<Entry> read(const std::string& path);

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
    std::condition_variable m_flushSignal;
    std::atomic<std::size_t> m_recorded{0};
    std::thread m_flusher;
};

} // namespace nerika::cli
