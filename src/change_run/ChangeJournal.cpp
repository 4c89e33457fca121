/*
 * Writes and reads the journal of attribute changes: a JSON header line for each run, then a line
 * for each file with its state before the change and the four bits after it. Writing goes from the
 * constructor through beginRun and record to sync; lines are appended under m_mutex, while a
 * flusher thread sends them to disk. A failed write or background flush stays in m_failure and
 * makes later writes and syncs throw. Reading checks the file first, parses its lines on several
 * threads, then takes them in file order, since an entry depends on the header above it.
 */
#include "change_run/ChangeJournal.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "attribute_change/AttributeLetters.h"
#include "platform/JsonText.h"
#include "platform/HexText.h"
#include "platform/JsonValue.h"
#include "platform/NativeAbsolute.h"
#include "platform/FileAttributeHandle.h"
#include "platform/Failure.h"
#include "platform/WorkerThreads.h"

namespace nerika {

namespace {

[[noreturn]] void fail(Failure::Operation operation, const std::string& path, int error)
{
    throw Failure(path, operation, error, std::system_category().message(error));
}

// Takes three bits at a time from the top, twelve in all: 0644 gives the digits 0, 6, 4, 4. Higher
// bits are dropped.
std::string octal(std::uint32_t permissions)
{
    std::string digits;
    for (int shift = 9; shift >= 0; shift -= 3)
        digits.push_back(static_cast<char>('0' + ((permissions >> shift) & 7)));
    return digits;
}

// AttributeLetters::parse takes a dash for an unknown letter, so the dashes go first: "R--A"
// becomes "RA".
std::string lettersWithoutDashes(const std::string& text)
{
    std::string letters;
    for (const char c : text)
        if (c != '-')
            letters.push_back(c);
    return letters;
}

// A missing value counts as unreadable, and `bits` is set only on success. "----" is valid and
// gives 0.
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

// "device:inode" into `state`.
bool identityOf(std::string_view text, FileState& state)
{
    const std::size_t colon = text.find(':');
    // Both sides of the colon need at least one character. A second colon lands in the right part
    // and fails the digit test.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
        return false;
    std::uint64_t numbers[2] = {0, 0};
    const std::string_view parts[2] = {text.substr(0, colon), text.substr(colon + 1)};
    for (int i = 0; i < 2; ++i) {
        // Nineteen digits make at most 9999999999999999999, which fits in 64 bits, so the sum
        // below cannot overflow.
        if (parts[i].size() > 19)
            return false;
        for (const char c : parts[i]) {
            if (c < '0' || c > '9')
                return false;
            numbers[i] = numbers[i] * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    state.device = numbers[0];
    state.inode = numbers[1];
    return true;
}

bool octalOf(std::string_view text, std::uint32_t& value)
{
    // Six octal digits make at most 262143, so the value cannot overflow. After a bad digit
    // `value` holds a partial number, which the caller must not use.
    if (text.empty() || text.size() > 6)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '7')
            return false;
        value = value * 8 + static_cast<std::uint32_t>(c - '0');
    }
    return true;
}

// One entry line into `entry`; false when the line is not one.
bool readEntry(const JsonValue& line, ChangeJournal::Entry& entry)
{
    // Path, attributes and after must be there. Permissions, records and file may be missing, and
    // the entry then keeps its defaults; one that is there but malformed spoils the whole line.
    const JsonValue* path = line.member("path");
    const JsonValue* permissions = line.member("permissions");
    if (!path || !path->isString() || path->text().empty() || !bitsOf(line.member("attributes"), entry.before.attributes)
        || !bitsOf(line.member("after"), entry.after))
        return false;
    entry.path = path->text();
    if (permissions) {
        if (!permissions->isString() || !octalOf(permissions->text(), entry.before.permissions))
            return false;
    }
    if (const JsonValue* records = line.member("records")) {
        if (records->type() != JsonValue::Type::Array)
            return false;
        for (const JsonValue& record : records->items()) {
            const JsonValue* name = record.member("name");
            const JsonValue* bytes = record.member("bytes");
            FileState::Record read;
            if (!name || !name->isString() || !bytes || !bytes->isString() || !fromHex(bytes->text(), read.bytes))
                return false;
            read.name = name->text();
            entry.before.records.push_back(std::move(read));
        }
    }
    if (const JsonValue* file = line.member("file")) {
        if (!file->isString() || !identityOf(file->text(), entry.before))
            return false;
    }
    return true;
}

// Gives the same digits as octal(), but puts them straight into the line without a string of their
// own.
void appendOctal(std::string& line, std::uint32_t permissions)
{
    char digits[4];
    for (int i = 0; i < 4; ++i)
        digits[i] = static_cast<char>('0' + ((permissions >> (9 - 3 * i)) & 7));
    line.append(digits, sizeof digits);
}

// The largest 64-bit number, 18446744073709551615, has twenty digits, so to_chars has room for any
// value.
void appendNumber(std::string& line, std::uint64_t number)
{
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    line.append(digits, end);
}

// One file's line, appended to `line` (which keeps its room from one group
// to the next: nothing is allocated for a line of its own).
void appendEntryLine(std::string& line, std::string_view path, const FileState& before, std::uint32_t after)
{
    // The member names must stay those that readEntry asks for. The path and the record names can
    // hold quotes or control characters, so they go through appendString.
    line += "{\"path\": ";
    JsonText::appendString(line, path);
    line += ", \"attributes\": \"";
    line += AttributeLetters::format(before.attributes);
    line += "\", \"after\": \"";
    line += AttributeLetters::format(after);
    line += "\", \"permissions\": \"";
    appendOctal(line, before.permissions);
    line += "\", \"records\": [";
    for (std::size_t i = 0; i < before.records.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += "{\"name\": ";
        JsonText::appendString(line, before.records[i].name);
        line += ", \"bytes\": \"";
        appendHex(line, before.records[i].bytes);
        line += "\"}";
    }
    line += "]";
    // With both numbers 0 there is no identity to note: the member is left out, and readEntry
    // accepts a line without it.
    if (before.device != 0 || before.inode != 0) {
        line += ", \"file\": \"";
        appendNumber(line, before.device);
        line += ':';
        appendNumber(line, before.inode);
        line += '"';
    }
    line += "}\n";
}

// One call takes at most 1 << 30 bytes, so that the count fits the int returned; writeLocked loops
// for the rest.
int writeSome(int fd, const char* data, std::size_t size)
{
#ifdef _WIN32
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
    return static_cast<int>(::write(fd, data, std::min<std::size_t>(size, 1u << 30)));
#endif
}

constexpr Failure::Operation OpenOperation = Failure::Operation::OpenJournal;

// `path` absolute and normal, as the journal's lines hold paths.
std::string normalAbsolute(const std::string& given)
{
    std::string path = absoluteNativePath(given);
    if (ChangeJournal::isNormalAbsolute(path))
        return path;
#ifdef _WIN32
    const std::filesystem::path normal = std::filesystem::path(std::u8string(path.begin(), path.end())).lexically_normal();
    const std::u8string text = normal.u8string();
    path.assign(text.begin(), text.end());
#else
    // This works on the text alone and follows no link: "/a/b/../c/" becomes "/a/c/".
    path = std::filesystem::path(path).lexically_normal().string();
#endif
    // lexically_normal keeps a separator at the end, which isNormalAbsolute refuses as an empty
    // last component, so "/a/c/" is cut to "/a/c" here.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') && !ChangeJournal::isNormalAbsolute(path))
        path.pop_back();
    return path;
}
constexpr Failure::Operation TrustOperation = Failure::Operation::TrustJournal;

// Whether a header line names a journal of ours, of a version we know.
bool isOurHeader(const JsonValue& line, int* version = nullptr)
{
    const JsonValue* name = line.member("journal");
    const JsonValue* number = line.member("version");
    if (!name || !name->isString() || name->text() != "nerika-cli" || !number
        || number->type() != JsonValue::Type::Number)
        return false;
    const double value = number->number();
    if (value != 1 && value != ChangeJournal::Version)
        return false;
    if (version)
        *version = static_cast<int>(value);
    return true;
}

#ifndef _WIN32
// Why a journal with this status is not to be trusted by this user, with
// the reason's detail; Reason::None when it is. `rootToo`: a journal of
// root's is trusted as well.
std::pair<Failure::Reason, std::string> untrustedBecause(const struct stat& status, bool rootToo)
{
    if (!S_ISREG(status.st_mode))
        return {Failure::Reason::JournalNotRegular, {}};
    if (status.st_uid != ::geteuid() && !(rootToo && status.st_uid == 0))
        return {Failure::Reason::JournalOfAnotherUser, std::to_string(status.st_uid)};
    // 022 holds the write bits of group and others: 0664 & 022 is 020 and is refused, 0644 & 022
    // is 0 and passes.
    if ((status.st_mode & 022) != 0) {
        std::string mode = "0000";
        for (int i = 0; i < 4; ++i)
            mode[static_cast<std::size_t>(i)] = static_cast<char>('0' + ((status.st_mode >> (9 - 3 * i)) & 7));
        return {Failure::Reason::JournalWritableByOthers, mode};
    }
    return {Failure::Reason::None, {}};
}
#endif

// Whether the file behind `fd` begins with a header of ours.
bool startsWithHeader(int fd)
{
    std::string first;
    char buffer[4096];
    // Stops at the first line end or once 65536 bytes are in hand, so that a large file that is no
    // journal is not read whole.
    for (long offset = 0; first.find('\n') == std::string::npos && first.size() < (1u << 16);) {
#ifdef _WIN32
        if (::_lseek(fd, offset, SEEK_SET) < 0)
            return false;
        const int got = ::_read(fd, buffer, sizeof buffer);
#else
        // pread leaves the descriptor's position alone. It needs a descriptor open for reading,
        // which is why the constructor opens an existing journal O_RDWR though it only appends.
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
#endif
        if (got <= 0)
            break;
        first.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    const std::size_t end = first.find('\n');
    if (end == std::string::npos)
        return false;
    const std::optional<JsonValue> line = JsonValue::parse(std::string_view(first).substr(0, end));
    return line && line->type() == JsonValue::Type::Object && isOurHeader(*line);
}

// fdatasync may leave out metadata that is not needed to read the data back, such as the
// modification time; sync() uses the full fsync.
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
    if (path.empty())
        throw Failure(path, OpenOperation, Failure::Reason::JournalNameEmpty, {}, EINVAL);
#ifdef _WIN32
    // _O_BINARY keeps each "\n" a single byte; text mode would write "\r\n". _O_EXCL makes the
    // call fail with EEXIST on an existing file, which the second open then takes.
    m_fd = ::_open(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (m_fd >= 0 || errno != EEXIST) {
        if (m_fd < 0)
            fail(OpenOperation, path, errno);
        return;
    }
    m_fd = ::_open(path.c_str(), _O_RDWR | _O_APPEND | _O_BINARY | _O_NOINHERIT);
    if (m_fd < 0)
        fail(OpenOperation, path, errno);
#else
    // Made new, for its owner alone; never through a link at its end, never
    // inherited by another program.
    m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        return;
    if (errno != EEXIST)
        fail(OpenOperation, path, errno == ELOOP ? ELOOP : errno);
    // An existing journal: only one that this user made for itself, whose
    // lines no one else could have put there.
    m_fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0)
        fail(OpenOperation, path, errno);
    // The status is asked of the open descriptor, not of the name, so the file that is checked is
    // the one that is written, even if the name changes hands in between.
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        fail(OpenOperation, path, errno);
    // With false, a journal of root's is refused for appending to by another user, though
    // trustedContentsOf accepts it for reading.
    auto [untrusted, detail] = untrustedBecause(status, false);
    // A link count other than 1 means that the file has another name as well, which owner and mode
    // do not show.
    if (untrusted == Failure::Reason::None && status.st_nlink != 1)
        untrusted = Failure::Reason::JournalHardLinks;
    // A constructor that throws runs no destructor, so the descriptor is closed by hand here.
    if (untrusted != Failure::Reason::None) {
        ::close(m_fd);
        m_fd = -1;
        throw Failure(path, OpenOperation, untrusted, std::move(detail));
    }
#endif
    // An empty journal of this user's (a run that ended before its first
    // line) holds nothing anyone else wrote.
    bool empty = false;
#ifndef _WIN32
    empty = status.st_size == 0;
#endif
    // Without this test a mistyped path would get journal lines appended to some other file of the
    // user's.
    if (!empty && !startsWithHeader(m_fd)) {
#ifdef _WIN32
        ::_close(m_fd);
#else
        ::close(m_fd);
#endif
        m_fd = -1;
        throw Failure(path, OpenOperation, Failure::Reason::NotAJournal);
    }
}

// m_closing is set under the mutex so that flushLoop cannot miss it between its test and its wait.
// The flusher is joined before the descriptor closes, since it may still be syncing it. A flush
// still wanted is dropped, so a caller that needs the lines on disk calls sync() first.
ChangeJournal::~ChangeJournal()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_flushSignal.notify_all();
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
        m_flushSignal.wait(lock, [this] { return m_flushWanted || m_closing; });
        if (m_closing)
            return;
        // Reset before the flush: a request that comes while syncData runs sets it again and
        // brings another round. Reset afterwards, that request would be lost.
        m_flushWanted = false;
        // The mutex is free during the slow disk call, so other threads go on appending meanwhile.
        lock.unlock();
        const int result = syncData(m_fd);
        const int error = errno;
        lock.lock();
        // Only the first error is kept. This thread has no caller to throw to, so the next
        // writeLocked or sync reports it.
        if (result != 0 && m_failure == 0)
            m_failure = error;
    }
}

// The caller holds m_mutex, which keeps the lines of one group together even when they take
// several writes.
void ChangeJournal::writeLocked(std::string_view text)
{
    // After a failed write the file may end inside a line, and anything appended there would run
    // into it.
    if (m_failure != 0)
        fail(Failure::Operation::WriteJournal, m_path, m_failure);
    while (!text.empty()) {
        const int written = writeSome(m_fd, text.data(), text.size());
        // EINTR means that a signal came before any byte was written, so the same text is tried
        // again.
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno. EIO takes its place, because 0 in m_failure means that
        // nothing failed.
        if (written <= 0) {
            // What went in stays; nothing more is written after it.
            m_failure = written < 0 ? errno : EIO;
            fail(Failure::Operation::WriteJournal, m_path, m_failure);
        }
        // A short write is no error: of 100 bytes with 60 taken, the next round writes the last
        // 40.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Must come before the run's first record(): read() tests each entry against the start folder of
// the last header above it and gives it that header's creation mask.
void ChangeJournal::beginRun(const std::string& start, const AttributeChange& change)
{
    const auto letters = [](std::uint32_t bits) { return lettersWithoutDashes(AttributeLetters::format(bits)); };
    std::string line = "{\"journal\": \"nerika-cli\", \"version\": " + std::to_string(Version) + ", \"start\": ";
    JsonText::appendString(line, normalAbsolute(start));
    line += ", \"set\": \"" + letters(change.set) + "\", \"clear\": \"" + letters(change.clear) + "\", \"keep\": ";
    line += change.keep ? "true" : "false";
    line += ", \"umask\": \"" + octal(FileAttributeHandle::creationMask()) + "\"}\n";
    const std::lock_guard lock(m_mutex);
    writeLocked(line);
}

void ChangeJournal::record(std::span<const ChangeRecorder::FileToChange> entries)
{
    // Formatted outside the lock, into room that each thread keeps, and
    // written in one go under it.
    thread_local std::string lines;
    lines.clear();
    for (const ChangeRecorder::FileToChange& entry : entries) {
#ifndef _WIN32
        // The run's targets are absolute and normal already: only a path
        // that is not is made so. (On Windows the absolute form also turns
        // each slash into a backslash.)
        if (isNormalAbsolute(entry.path)) {
            appendEntryLine(lines, entry.path, entry.before, entry.after);
            continue;
        }
#endif
        appendEntryLine(lines, normalAbsolute(std::string(entry.path)), entry.before, entry.after);
    }
    bool flush = false;
    {
        const std::lock_guard lock(m_mutex);
        // Throws when the group could not be written whole, so the entries are not counted and the
        // caller hears of it before record() returns.
        writeLocked(lines);
        m_unflushed += entries.size();
        // Entries are counted, not bytes. A group can step past FlushEvery without hitting it,
        // hence >= rather than ==.
        if (m_unflushed >= FlushEvery && m_flushedAsItGoes) {
            m_unflushed = 0;
            // Set before the thread starts, so a flusher that is only now starting finds it true,
            // even if the notify below comes before its wait.
            m_flushWanted = flush = true;
            // The thread that flushes starts with the first flush, not
            // before: until then the program may have no thread but its own.
            if (!m_flusher.joinable() && !m_closing) {
                // When the system gives no thread, m_flusher stays unjoinable, and the next flush
                // that falls due tries again.
                try {
                    m_flusher = std::thread(&ChangeJournal::flushLoop, this);
                } catch (const std::system_error&) {
                    // Without it, the journal goes to disk at sync() alone.
                }
            }
        }
    }
    m_recorded.fetch_add(entries.size(), std::memory_order_relaxed);
    if (flush)
        m_flushSignal.notify_one();
}

void ChangeJournal::sync()
{
    {
        const std::lock_guard lock(m_mutex);
        // An earlier failure is thrown even if the disk would now take the data, because lines may
        // be missing from the file.
        if (m_failure != 0)
            fail(Failure::Operation::WriteJournal, m_path, m_failure);
    }
#ifdef _WIN32
    if (::_commit(m_fd) != 0)
        fail(Failure::Operation::WriteJournal, m_path, errno);
#else
    // Runs without the mutex, so that record() is not held up by the disk. Lines whose record()
    // returned before this call are covered.
    if (::fsync(m_fd) != 0)
        fail(Failure::Operation::WriteJournal, m_path, errno);
    if (!m_folderSynced) {
        // A journal made by this run exists for sure only once its folder's
        // entry is on disk too.
        const std::string::size_type slash = m_path.rfind('/');
        // "run.log" gives ".", "/run.log" gives "/", and "/var/x/run.log" gives "/var/x".
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened is passed over without an error, and is not tried again.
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
    // Header: what it says, or why it is not one of ours.
    std::string start;
    // Stands when a version 1 header holds no umask.
    std::uint32_t creationMask = 022;
    int version = 0;
    std::string notOurs;
};

// Works from its argument alone, so several threads can run it at once. Whether a line may stand
// where it does is left to read().
LineRead readLine(std::string_view text)
{
    LineRead read;
    if (text.find_first_not_of(" \t\r") == std::string_view::npos)
        return read;
    const std::optional<JsonValue> line = JsonValue::parse(text);
    // A "journal" member alone makes the line a header, so one of an unknown version is refused
    // with that reason and not taken for a broken entry.
    if (line && line->type() == JsonValue::Type::Object && line->member("journal")) {
        read.kind = LineRead::Kind::Header;
        const JsonValue* start = line->member("start");
        const JsonValue* mask = line->member("umask");
        // isOurHeader runs first because it fills in the version that the umask rule needs. Any
        // text in notOurs makes read() refuse the whole journal.
        if (!isOurHeader(*line, &read.version))
            read.notOurs = "its header is not one of a journal of nerika-cli of a version this program knows";
        else if (!start || !start->isString() || !ChangeJournal::isNormalAbsolute(start->text()))
            read.notOurs = "its header names no absolute folder without \".\" or \"..\" as the run's start";
        else if (mask && (!mask->isString() || !octalOf(mask->text(), read.creationMask)))
            read.notOurs = "its header holds a creation mask that cannot be read";
        else if (!mask && read.version >= 2)
            read.notOurs = "its header holds no creation mask";
        else
            read.start = start->text();
        return read;
    }
    if (!line || !readEntry(*line, read.entry)) {
        read.kind = LineRead::Kind::Bad;
        // Lets read() tell a last line cut short, which is no longer JSON, from whole JSON that is
        // no entry.
        read.parses = line.has_value();
        return read;
    }
    read.kind = LineRead::Kind::Entry;
    return read;
}

bool isSeparator(char c) noexcept
{
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// Whether `path` lies below the folder `start` (both normal and absolute).
bool isInside(std::string_view path, std::string_view start) noexcept
{
    // The folder does not lie inside itself, hence <=, which also keeps path[start.size()] in
    // range below.
    if (path.size() <= start.size() || path.compare(0, start.size(), start) != 0)
        return false;
    // The same beginning is not enough. For the start "/home/ab", "/home/abc/x" has 'c' at index 8
    // and is outside, while "/home/ab/x" has '/' there. A start such as "/" ends in a separator
    // already.
    return isSeparator(start.back()) || isSeparator(path[start.size()]);
}

// The whole journal, read through one descriptor once it is trusted.
std::string trustedContentsOf(const std::string& path)
{
#ifdef _WIN32
    const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        fail(Failure::Operation::ReadJournal, path, errno);
    struct _stat64 status {};
    if (::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFREG) == 0) {
        ::_close(fd);
        throw Failure(path, TrustOperation, Failure::Reason::JournalNotRegular);
    }
    const auto readSome = [&](char* buffer, std::size_t size) { return ::_read(fd, buffer, static_cast<unsigned>(size)); };
    const auto closeIt = [&] { ::_close(fd); };
#else
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the type
    // check then refuses. O_NOFOLLOW turns a link at the end into ELOOP.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            throw Failure(path, TrustOperation, Failure::Reason::JournalIsLink, {}, ELOOP);
        fail(Failure::Operation::ReadJournal, path, errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        fail(Failure::Operation::ReadJournal, path, error);
    }
    if (auto [untrusted, detail] = untrustedBecause(status, true); untrusted != Failure::Reason::None) {
        ::close(fd);
        throw Failure(path, TrustOperation, untrusted, std::move(detail));
    }
    const auto readSome = [&](char* buffer, std::size_t size) { return ::read(fd, buffer, size); };
    const auto closeIt = [&] { ::close(fd); };
#endif
    std::string text;
    // The size only reserves room. The loop reads to the end of the file, so one that grows
    // meanwhile is not cut at the old size.
    if (status.st_size > 0)
        text.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        const auto got = readSome(buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            closeIt();
            fail(Failure::Operation::ReadJournal, path, error);
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    closeIt();
    return text;
}

} // namespace

// Goes by the text alone: "/a/b" passes, while "/a//b", "/a/../b" and "/a/b/" fail. isInside
// relies on this, since "/run/../etc" begins with "/run/" and yet lies elsewhere.
bool ChangeJournal::isNormalAbsolute(std::string_view path) noexcept
{
    std::size_t at = 0;
#ifdef _WIN32
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // "C:\a" is checked from index 3 and "\\server\share" from index 2. "C:a" and "\a" depend on a
    // current folder or drive and are refused.
    if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && isSeparator(path[2]))
        at = 3;
    else if (path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]))
        at = 2;
    else
        return false;
#else
    if (path.empty() || path[0] != '/')
        return false;
    at = 1;
#endif
    if (at == path.size())
        return true;
    for (;;) {
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string_view component = path.substr(at, end - at);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (end == path.size())
            return true;
        at = end + 1;
    }
}

ChangeJournal::Contents ChangeJournal::read(const std::string& path)
{
    // Must outlive the parsing below, because `lines` holds views into it and no copies.
    const std::string contents = trustedContentsOf(path);
    const std::string_view text = contents;
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        // Without a last line end, find gives npos and min cuts it to the size. "a\nb" gives two
        // lines, and "a\n" gives one, with no empty line after it.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const bool endsWithNewline = !text.empty() && text.back() == '\n';

    // The lines are read on several threads, a stretch each, and taken in
    // their order after.
    constexpr std::size_t Stretch = 2048;
    // Rounded up: 5000 lines give (5000 + 2047) / 2048 = 3 stretches, the last of 904 lines.
    const std::size_t stretches = (lines.size() + Stretch - 1) / Stretch;
    std::vector<std::vector<LineRead>> reads(stretches);
    WorkerThreads::forEachStretch(lines.size(), Stretch, WorkerThreads::ofMachine(),
                                  [&](std::size_t first, std::size_t end) {
                                      // Each stretch has a vector of its own, such as 4096 / 2048
                                      // = 2 for the third, so the threads write to nothing in
                                      // common and need no lock.
                                      std::vector<LineRead>& read = reads[first / Stretch];
                                      read.reserve(end - first);
                                      for (std::size_t i = first; i < end; ++i)
                                          read.push_back(readLine(lines[i]));
                                  });

    const auto refuseAll = [&](std::size_t line, const std::string& reason) {
        throw Failure(path, TrustOperation, Failure::Reason::Described, "line " + std::to_string(line) + ": " + reason);
    };
    Contents result;
    result.entries.reserve(lines.size());
    std::size_t number = 0;
    // Line numbers start at 1, so 0 means that no bad line was met.
    std::size_t badLine = 0;
    bool badParses = false;
    // The last line that holds anything.
    std::size_t lastWritten = 0;
    bool headerSeen = false;
    std::string start;
    std::uint32_t creationMask = 022;
    for (std::vector<LineRead>& stretch : reads) {
        for (LineRead& read : stretch) {
            ++number;
            // A bad line is let pass only as the last of the file. Any line after it, even a blank
            // one, refuses the whole journal.
            if (badLine != 0)
                refuseAll(badLine, "it cannot be read");
            // Blank lines may come before the header, but an entry there would have no start
            // folder to be tested against.
            if (!headerSeen && read.kind != LineRead::Kind::Blank && read.kind != LineRead::Kind::Header)
                refuseAll(number, "the journal does not begin with the header of a journal of nerika-cli");
            if (read.kind != LineRead::Kind::Blank)
                lastWritten = number;
            switch (read.kind) {
            case LineRead::Kind::Blank:
                break;
            case LineRead::Kind::Header:
                if (!read.notOurs.empty())
                    refuseAll(number, read.notOurs);
                headerSeen = true;
                start = std::move(read.start);
                creationMask = read.creationMask;
                break;
            case LineRead::Kind::Bad:
                badLine = number;
                badParses = read.parses;
                break;
            case LineRead::Kind::Entry:
                // Asked first, because isInside gives a meaningful answer only for normal paths. A
                // path refused here costs its own entry alone; the others are still returned.
                if (!isNormalAbsolute(read.entry.path)) {
                    result.refused.push_back(
                        {number, std::move(read.entry.path), Failure::Reason::PathNotAbsolute, {}, false});
                } else if (!isInside(read.entry.path, start)) {
                    result.refused.push_back(
                        {number, std::move(read.entry.path), Failure::Reason::PathOutsideRun, start, false});
                } else {
                    // readLine sees one line at a time, so the number and the mask of the header
                    // in force are added here.
                    read.entry.line = number;
                    read.entry.creationMask = creationMask;
                    result.entries.push_back(std::move(read.entry));
                }
                break;
            }
        }
        // What is taken goes at once, while the next stretch is taken.
        std::vector<LineRead>().swap(stretch);
    }
    // Reached by an empty journal or one of blank lines; anything else without a header was
    // refused in the loop.
    if (!headerSeen)
        throw Failure(path, TrustOperation, Failure::Reason::NoJournalHeader);
    // The last line: cut off (a run killed while it wrote, before the files
    // of that line were changed) or not a line of ours; either way it is named.
    // A line is written whole with its line end in one go, and its files are
    // changed only once that went through: a last line without its line end
    // is cut off even when what was written of it reads (the end fell just
    // before the line end). Such a line is still followed when it reads: its
    // files read as before and are left alone.
    if (badLine != 0) {
        // A last line such as {"path": "/a with no line end counts as cut off. With a line end, or
        // as whole JSON that is no entry, it is named as not a journal line.
        const bool cutOff = !badParses && !endsWithNewline;
        result.refused.push_back(
            {badLine, {}, cutOff ? Failure::Reason::LineCutOff : Failure::Reason::NotAJournalLine, {}, cutOff});
    } else if (!endsWithNewline && lastWritten != 0 && lastWritten == lines.size()) {
        // Reached only when the last line itself holds something; spaces after the last line end
        // cut nothing off. The line was already taken above, so this only names it.
        result.refused.push_back({lastWritten, {}, Failure::Reason::LineCutOff, {}, true});
    }
    return result;
}

} // namespace nerika
