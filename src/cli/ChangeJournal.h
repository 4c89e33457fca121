#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
// "records" its attribute records byte for byte (as lower-case hex), "after"
// the four bits that the change gives it. The lines are written out every
// 1,000 files; sync() puts them on disk (the change run calls it once the
// whole list is written, before its first change).
class ChangeJournal {
public:
    struct Entry {
        std::string start;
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
    ~ChangeJournal();

    void beginRun(const std::string& start, std::uint32_t setBits, std::uint32_t clearBits, bool keepOriginal);
    // One file's state before its change; every FlushEvery entries the
    // journal is handed to the system.
    void append(const std::string& path, const FileState& before, std::uint32_t after);
    // Writes out what is buffered and waits until it is on disk.
    void sync();

    // Every entry of the journal at `path`, oldest first. A last line that is
    // cut off (a run killed while writing it) is left out; any other line that
    // cannot be read makes it throw std::runtime_error naming the line.
    static std::vector<Entry> read(const std::string& path);

private:
    void write(const std::string& line);

    std::string m_path;
    std::FILE* m_file = nullptr;
    std::size_t m_unflushed = 0;
    bool m_folderSynced = false;
    // The line being written, kept so that its buffer is reused.
    std::string m_line;
};

} // namespace nerika::cli
