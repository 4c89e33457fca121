/*
 * Writes the state of files before their change to an append-only text file, and reads such a file
 * back. beginRun() and record() format their lines without the lock and hand them to writeLocked()
 * under m_mutex; record() also counts lines and wakes flushLoop(), which syncs on its own thread.
 * The first write or background flush error stays in m_failure and makes later calls of
 * beginRun(), record() and sync() throw. read() shares none of this state: it loads the file,
 * splits it, parses the lines on worker threads and gathers the entries in file order.
 */
#include "cli/ChangeJournal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "attribute_change/AttributeLetters.h"
#include "cli/JsonText.h"
#include "cli/JsonValue.h"
#include "cli/NativeAbsolute.h"
#include "platform/FileSystemError.h"
#include "platform/WorkerThreads.h"

namespace nerika::cli {

namespace {

// Callers pass errno as an argument, so it is read before building the message can change it.
[[noreturn]] void fail(const char* operation, const std::string& path, int error)
{
    throw FileSystemError(operation, path, error, std::system_category().message(error));
}

// Four octal digits, highest first, from shifts 9, 6, 3 and 0: owner read and write with read for
// the others gives "0644". Bits above the lowest twelve are dropped.
std::string octal(std::uint32_t permissions)
{
    std::string digits;
    for (int shift = 9; shift >= 0; shift -= 3)
        digits.push_back(static_cast<char>('0' + ((permissions >> shift) & 7)));
    return digits;
}

// Used in both directions: the header line stores "H" rather than "-H--", and "-H-A" must become
// "HA" because parse() refuses dashes.
std::string lettersWithoutDashes(const std::string& text)
{
    std::string letters;
    for (const char c : text)
        if (c != '-')
            letters.push_back(c);
    return letters;
}

// A null `value` fails like one of the wrong type, and `bits` is then left as it was. The place of
// a letter is not checked: "HA" and "-H-A" give the same bits, and "----" gives 0.
bool bitsOf(const JsonValue* value, std::uint32_t& bits)
{
    if (!value || !value->isString())
        return false;
    const auto parsed = AttributeLetters::parse(lettersWithoutDashes(value->text()));
    if (!parsed)
        return false;
    bits = *parsed;
    return true;
}

// One entry line into `entry`; false when the line is not one.
bool readEntry(const JsonValue& line, ChangeJournal::Entry& entry)
{
    // The path and both attribute texts are required; permissions and records may be absent and
    // then keep their defaults. When this returns false, `entry` may be partly filled and must not
    // be used.
    const JsonValue* path = line.member("path");
    const JsonValue* permissions = line.member("permissions");
    if (!path || !path->isString() || path->text().empty() || !bitsOf(line.member("attributes"), entry.before.attributes)
        || !bitsOf(line.member("after"), entry.after))
        return false;
    entry.path = path->text();
    if (permissions) {
        if (!permissions->isString())
            return false;
        std::uint32_t value = 0;
        for (const char c : permissions->text()) {
            if (c < '0' || c > '7')
                return false;
            // "0644" builds up as 0, 6, 52, 420, which is octal 644.
            value = value * 8 + static_cast<std::uint32_t>(c - '0');
        }
        entry.before.permissions = value;
    }
    if (const JsonValue* records = line.member("records")) {
        if (records->type() != JsonValue::Type::Array)
            return false;
        for (const JsonValue& record : records->items()) {
            const JsonValue* name = record.member("name");
            const JsonValue* bytes = record.member("bytes");
            FileState::Record read;
            // One unreadable record makes the whole line bad, so that no entry comes back with
            // only some of its records.
            if (!name || !name->isString() || !bytes || !bytes->isString() || !JsonText::fromHex(bytes->text(), read.bytes))
                return false;
            read.name = name->text();
            entry.before.records.push_back(std::move(read));
        }
    }
    return true;
}

// One file's line, appended to `line`.
void appendEntryLine(std::string& line, const std::string& path, const FileState& before, std::uint32_t after)
{
    // The path and the record names can hold characters that JSON must escape, so they go through
    // appendString(). The closing line feed matters: read() splits the file there.
    line += "{\"path\": ";
    JsonText::appendString(line, path);
    line += ", \"attributes\": \"";
    line += AttributeLetters::format(before.attributes);
    line += "\", \"after\": \"";
    line += AttributeLetters::format(after);
    line += "\", \"permissions\": \"";
    line += octal(before.permissions);
    line += "\", \"records\": [";
    for (std::size_t i = 0; i < before.records.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += "{\"name\": ";
        JsonText::appendString(line, before.records[i].name);
        line += ", \"bytes\": \"";
        line += JsonText::hex(before.records[i].bytes);
        line += "\"}";
    }
    line += "]}\n";
}

// May write less than `size`, so the caller has to loop. The cap of 1 << 30 bytes keeps the count
// within the int that is returned.
int writeSome(int fd, const char* data, std::size_t size)
{
#ifdef _WIN32
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
    return static_cast<int>(::write(fd, data, std::min<std::size_t>(size, 1u << 30)));
#endif
}

// Both calls return 0 on success and -1 with errno set on failure. fdatasync() leaves out
// metadata, such as times, that is not needed to read the data back.
int syncData(int fd)
{
#ifdef _WIN32
    return ::_commit(fd);
#else
    return ::fdatasync(fd);
#endif
}

} // namespace

ChangeJournal::ChangeJournal(const std::string& path)
    : m_path(path)
{
#ifdef _WIN32
    // Append mode puts new lines after those of earlier runs; binary mode keeps a line feed from
    // being written as two characters.
    m_fd = ::_open(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
    // Never through a link at its end, never inherited by another program.
    m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
#endif
    if (m_fd < 0)
        fail("cannot open the journal", path, errno);
}

ChangeJournal::~ChangeJournal()
{
    {
        // The flag is set under the lock so that flushLoop() cannot miss it between testing its
        // condition and going to sleep; otherwise the join below could wait forever.
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_flushSignal.notify_all();
    // The thread must be gone before the descriptor is closed, since it may be in the middle of
    // syncing it. The thread may also not exist, when no flush was ever due.
    if (m_flusher.joinable())
        m_flusher.join();
#ifdef _WIN32
    ::_close(m_fd);
#else
    ::close(m_fd);
#endif
}

void ChangeJournal::flushLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Closing wins over a flush still wanted, so destruction does not put the last lines on
        // disk; a caller that needs that calls sync() first.
        m_flushSignal.wait(lock, [this] { return m_flushWanted || m_closing; });
        if (m_closing)
            return;
        // Cleared before the sync, not after, so that a request made while the sync runs leads to
        // another one.
        m_flushWanted = false;
        // The lock is released for the slow sync so that record() can go on writing meanwhile.
        lock.unlock();
        const int result = syncData(m_fd);
        // Saved before locking again, which could change errno. A later record() or sync() reports
        // it, as this thread has no caller to throw to.
        const int error = errno;
        lock.lock();
        if (result != 0 && m_failure == 0)
            m_failure = error;
    }
}

void ChangeJournal::writeLocked(std::string_view text)
{
    if (m_failure != 0)
        fail("cannot write the journal", m_path, m_failure);
    while (!text.empty()) {
        // A write may take only part of the text; the loop goes on with the rest while m_mutex
        // keeps other threads' lines from getting in between.
        const int written = writeSome(m_fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so EIO stands in; a stored 0 would mean that there was
        // no failure.
        if (written <= 0) {
            // What went in stays; nothing more is written after it.
            m_failure = written < 0 ? errno : EIO;
            fail("cannot write the journal", m_path, m_failure);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ChangeJournal::beginRun(const std::string& start, std::uint32_t setBits, std::uint32_t clearBits,
                             bool keepOriginal)
{
    const auto letters = [](std::uint32_t bits) { return lettersWithoutDashes(AttributeLetters::format(bits)); };
    std::string line = "{\"journal\": \"nerika-cli\", \"version\": 1, \"start\": ";
    JsonText::appendString(line, start);
    line += ", \"set\": \"" + letters(setBits) + "\", \"clear\": \"" + letters(clearBits) + "\", \"keep\": ";
    line += keepOriginal ? "true}\n" : "false}\n";
    const std::lock_guard lock(m_mutex);
    writeLocked(line);
}

void ChangeJournal::record(std::span<const ChangeRecorder::Entry> entries)
{
    // Formatted outside the lock, written in one go under it.
    std::string lines;
    // A guess at the length of a line, to save reallocations; longer lines still fit because the
    // string grows.
    lines.reserve(entries.size() * 160);
    for (const ChangeRecorder::Entry& entry : entries)
        appendEntryLine(lines, absoluteNativePath(std::string(entry.path)), entry.before, entry.after);
    bool flush = false;
    {
        const std::lock_guard lock(m_mutex);
        // When this throws, neither counter has moved, and the exception reaches the caller before
        // it goes on to change the files.
        writeLocked(lines);
        m_unflushed += entries.size();
        // The count restarts at 0 rather than keeping the excess: one group of 2500 lines asks for
        // one flush, not two.
        if (m_unflushed >= FlushEvery) {
            m_unflushed = 0;
            m_flushWanted = flush = true;
            // The thread that flushes starts with the first flush, not
            // before: until then the program may have no thread but its own.
            if (!m_flusher.joinable() && !m_closing) {
                try {
                    // The new thread waits for m_mutex until this block ends, then finds
                    // m_flushWanted set. If it cannot be started, m_flusher stays unjoinable and
                    // the next due flush tries again.
                    m_flusher = std::thread(&ChangeJournal::flushLoop, this);
                } catch (const std::system_error&) {
                    // Without it, the journal goes to disk at sync() alone.
                }
            }
        }
    }
    // Relaxed order is enough because this is a plain count that publishes no other data.
    m_recorded.fetch_add(entries.size(), std::memory_order_relaxed);
    if (flush)
        m_flushSignal.notify_one();
}

void ChangeJournal::sync()
{
    {
        // An earlier background flush may have failed, and a sync that succeeds now would not make
        // up for it.
        const std::lock_guard lock(m_mutex);
        if (m_failure != 0)
            fail("cannot write the journal", m_path, m_failure);
    }
#ifdef _WIN32
    if (::_commit(m_fd) != 0)
        fail("cannot write the journal", m_path, errno);
#else
    if (::fsync(m_fd) != 0)
        fail("cannot write the journal", m_path, errno);
    if (!m_folderSynced) {
        // A journal made by this run exists for sure only once its folder's
        // entry is on disk too.
        const std::string::size_type slash = m_path.rfind('/');
        // "runs/j.txt" gives "runs", "j.txt" gives "." and "/j.txt" gives "/", where cutting at
        // the slash would leave an empty name.
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        m_folderSynced = true;
    }
#endif
    const std::lock_guard lock(m_mutex);
    m_unflushed = 0;
}

namespace {

// What one line of a journal holds.
struct LineRead {
    enum class Kind { Blank, Header, Entry, Bad };
    Kind kind = Kind::Blank;
    // Bad: whether the line is JSON all the same (not cut off).
    bool parses = false;
    ChangeJournal::Entry entry;
};

LineRead readLine(std::string_view text)
{
    LineRead read;
    if (text.find_first_not_of(" \t\r") == std::string_view::npos)
        return read;
    const std::optional<JsonValue> line = JsonValue::parse(text);
    // Tested before the entry form: an object with a "journal" member counts as a header whatever
    // else it holds, and its values are not checked.
    if (line && line->type() == JsonValue::Type::Object && line->member("journal")) {
        read.kind = LineRead::Kind::Header;
        return read;
    }
    if (!line || !readEntry(*line, read.entry)) {
        read.kind = LineRead::Kind::Bad;
        // Lets read() tell a line cut off in the middle from a whole JSON value that is not an
        // entry.
        read.parses = line.has_value();
        return read;
    }
    read.kind = LineRead::Kind::Entry;
    return read;
}

// The whole file, read in large pieces into room made for it at once.
std::string contentsOf(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        fail("cannot read the journal", path, errno);
    std::string text;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        // The size only serves to reserve room. If it cannot be found, the loop below still reads
        // to the end.
        const long size = std::ftell(file);
        if (size > 0)
            text.reserve(static_cast<std::size_t>(size));
        std::rewind(file);
    }
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose(), which may change errno.
    const int error = errno;
    std::fclose(file);
    if (failed)
        fail("cannot read the journal", path, error);
    return text;
}

} // namespace

std::vector<ChangeJournal::Entry> ChangeJournal::read(const std::string& path)
{
    // The views in `lines` point into this string, so it must outlive the parsing below.
    const std::string contents = contentsOf(path);
    const std::string_view text = contents;
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        // Without a final line feed, find() gives npos and the end of the text is used instead. A
        // final line feed adds no empty line: "a\n" is one line.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }

    // The lines are read on several threads, a stretch each, and taken in
    // their order after.
    constexpr std::size_t Stretch = 2048;
    // Rounded up, so 2049 lines make 2 stretches and an empty file makes none.
    const std::size_t stretches = (lines.size() + Stretch - 1) / Stretch;
    std::vector<std::vector<LineRead>> reads(stretches);
    WorkerThreads::forEachStretch(lines.size(), Stretch, WorkerThreads::ofMachine(),
                                  [&](std::size_t first, std::size_t end) {
                                      // Each stretch fills its own slot of `reads`, which is not
                                      // resized meanwhile, so the threads need no lock. The
                                      // division relies on stretches starting at multiples of
                                      // Stretch.
                                      std::vector<LineRead>& read = reads[first / Stretch];
                                      read.reserve(end - first);
                                      for (std::size_t i = first; i < end; ++i)
                                          read.push_back(readLine(lines[i]));
                                  });

    std::vector<Entry> entries;
    entries.reserve(lines.size());
    std::size_t number = 0;
    // 0 stands for no bad line, as line numbers start at 1.
    std::size_t badLine = 0;
    bool badParses = false;
    for (std::vector<LineRead>& stretch : reads) {
        for (LineRead& read : stretch) {
            ++number;
            if (badLine != 0)
                throw std::runtime_error(path + ": line " + std::to_string(badLine) + " cannot be read");
            switch (read.kind) {
            case LineRead::Kind::Blank:
            case LineRead::Kind::Header:
                break;
            case LineRead::Kind::Bad:
                badLine = number;
                badParses = read.parses;
                break;
            case LineRead::Kind::Entry:
                // Blank and header lines count too, so this is the line's number in the file.
                read.entry.line = number;
                entries.push_back(std::move(read.entry));
                break;
            }
        }
        // What is taken goes at once, while the next stretch is taken.
        std::vector<LineRead>().swap(stretch);
    }
    // A cut-off last line is what a run killed while it wrote leaves; a
    // complete line that cannot be read is not.
    if (badLine != 0 && badParses)
        throw std::runtime_error(path + ": line " + std::to_string(badLine) + " cannot be read");
    return entries;
}

} // namespace nerika::cli
