/*
 * Keeps one journal file per run in a single folder and uses the file names as the index: they
 * carry the start time and the undone state, so no separate catalogue is needed. A run enters
 * through startJournal and leaves through finishRun, which drops an empty journal and then prunes
 * by total size. Listing and pruning share one sorted directory scan, but listing also opens each
 * file to read its header and count its lines. Nothing is cached, so each call sees the folder as
 * it is at that moment.
 */
#include "change_run/RunJournals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "change_run/ChangeJournal.h"
#include "platform/Failure.h"
#include "platform/JsonValue.h"

namespace nerika {

namespace {

constexpr std::string_view Prefix = "run-";
constexpr std::string_view Suffix = ".jsonl";
// Does not itself end in ".jsonl", so a name matches at most one of the two suffixes; markUndone
// turns one into the other by appending ".undone".
constexpr std::string_view UndoneSuffix = ".jsonl.undone";

std::filesystem::path pathOf(const std::string& utf8)
{
#ifdef _WIN32
    // On Windows a plain char string would be read in the active code page; char8_t marks the
    // bytes as UTF-8, and textOf reverses this.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(utf8);
#endif
}

std::string textOf(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

std::string separatorJoined(const std::string& folder, std::string_view name)
{
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    std::string path = folder;
    // A folder that already ends in a separator, such as a root, does not get a second one.
    if (!path.empty() && path.back() != separator && path.back() != '/')
        path.push_back(separator);
    path.append(name);
    return path;
}

bool endsWith(std::string_view text, std::string_view end)
{
    // The size is compared first because the unsigned subtraction would wrap for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A journal's name: run-YYYYMMDDTHHMMSS.NNNNNNNNNZ-PID followed by a suffix.
bool isJournalName(std::string_view name, bool& undone)
{
    if (name.substr(0, Prefix.size()) != Prefix)
        return false;
    undone = endsWith(name, UndoneSuffix);
    return undone || endsWith(name, Suffix);
}

// Reads the start time from the name by fixed positions and gives 0 when the stamp is too short or
// malformed. isJournalName does not check the stamp, so a name like "run-x.jsonl" can arrive here.
std::time_t startedOf(std::string_view name)
{
    // "run-" then "YYYYMMDDTHHMMSS".
    if (name.size() < Prefix.size() + 15)
        return 0;
    const std::string_view stamp = name.substr(Prefix.size(), 15);
    std::tm time{};
    int fields[6] = {};
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        if (i == 3) {
            if (stamp[at] != 'T')
                return 0;
            ++at;
        }
        for (int k = 0; k < widths[i]; ++k, ++at) {
            if (stamp[at] < '0' || stamp[at] > '9')
                return 0;
            fields[i] = fields[i] * 10 + (stamp[at] - '0');
        }
    }
    // A tm counts years from 1900 and months from 0: "20240305T091500" gives tm_year 124, tm_mon 2
    // and tm_mday 5.
    time.tm_year = fields[0] - 1900;
    time.tm_mon = fields[1] - 1;
    time.tm_mday = fields[2];
    time.tm_hour = fields[3];
    time.tm_min = fields[4];
    time.tm_sec = fields[5];
#ifdef _WIN32
    return ::_mkgmtime(&time);
#else
    // The name holds UTC, so the conversion must not apply the local time zone as mktime would.
    return ::timegm(&time);
#endif
}

// Whether the journal at `path` is this user's own and no one else can write it.
bool isOwn(const std::string& path)
{
#ifdef _WIN32
    (void)path;
    return true;
#else
    // lstat does not follow a symbolic link, so a link fails the regular-file test whatever it
    // points to; 022 covers the write bits of group and others.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 022) == 0;
#endif
}

// The header and the count of file lines of one journal; false when it has no header of ours.
bool readRun(RunJournals::Run& run)
{
    std::ifstream in(pathOf(run.path), std::ios::binary);
    if (!in)
        return false;
    std::string first;
    if (!std::getline(in, first))
        return false;
    const std::optional<JsonValue> header = JsonValue::parse(first);
    if (!header || header->type() != JsonValue::Type::Object)
        return false;
    const JsonValue* journal = header->member("journal");
    const JsonValue* start = header->member("start");
    if (!journal || !journal->isString() || journal->text() != "nerika-cli" || !start || !start->isString())
        return false;
    // Only "journal" and "start" are required; a missing or wrongly typed "set", "clear" or "keep"
    // leaves the default of Run.
    run.start = start->text();
    if (const JsonValue* set = header->member("set"); set && set->isString())
        run.set = set->text();
    if (const JsonValue* clear = header->member("clear"); clear && clear->isString())
        run.clear = clear->text();
    if (const JsonValue* keep = header->member("keep"); keep && keep->type() == JsonValue::Type::Boolean)
        run.keep = keep->boolean();
    // Lines are counted in fixed blocks without being parsed, so memory use does not grow with the
    // journal. Only a non-empty line closed by a newline counts: after the header, "a\n\nb\nc"
    // gives 2, because the blank line and the unfinished "c" are left out. lineOpen lives outside
    // the loop so that a line spanning two blocks counts once.
    char buffer[1 << 16];
    bool lineOpen = false;
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the fail state, yet its bytes still have
        // to be counted before the loop ends.
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                run.files += lineOpen ? 1 : 0;
                lineOpen = false;
            } else {
                lineOpen = true;
            }
        }
    }
    return true;
}

struct Kept {
    std::string path;
    std::string name;
    std::uintmax_t size = 0;
    bool undone = false;
};

// Gives the journals in name order, which is start order. A folder that cannot be opened yields an
// empty list, and a file whose size cannot be read, for instance because it has just been removed,
// is skipped.
std::vector<Kept> keptIn(const std::string& folder)
{
    std::vector<Kept> kept;
    std::error_code error;
    for (std::filesystem::directory_iterator it(pathOf(folder), error), end; !error && it != end; it.increment(error)) {
        const std::string name = textOf(it->path().filename());
        Kept one;
        if (!isJournalName(name, one.undone))
            continue;
        std::error_code sizeError;
        one.size = it->file_size(sizeError);
        if (sizeError)
            continue;
        one.name = name;
        one.path = separatorJoined(folder, name);
        kept.push_back(std::move(one));
    }
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.name < b.name; });
    return kept;
}

[[noreturn]] void fail(Failure::Operation operation, const std::string& path, int error)
{
    throw Failure(path, operation, error, std::system_category().message(error));
}

// Makes `folder` and the folders above it that are missing, for their owner alone.
void makeFolders(const std::string& folder)
{
#ifdef _WIN32
    std::error_code error;
    std::filesystem::create_directories(pathOf(folder), error);
    if (error)
        fail(Failure::Operation::MakeJournalFolder, folder, error.value());
#else
    // Starts at 1 to pass over the leading slash: "/a/b" makes "/a", then "/a/b". EEXIST is
    // accepted, so existing folders and a folder made by another process meanwhile do not stop the
    // run.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            fail(Failure::Operation::MakeJournalFolder, part, errno);
    }
#endif
}

} // namespace

std::string RunJournals::defaultFolder()
{
#ifdef _WIN32
    const char* local = std::getenv("LOCALAPPDATA");
    if (!local || !*local)
        return {};
    return separatorJoined(local, "nerika");
#else
    // A relative value is ignored and the home folder is tried instead, so the journals' place
    // never depends on the current directory.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return separatorJoined(state, "nerika");
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return {};
    return separatorJoined(home, ".local/state/nerika");
#endif
}

RunJournals::RunJournals(std::string folder)
    : m_folder(std::move(folder))
{
}

std::unique_ptr<ChangeJournal> RunJournals::startJournal() const
{
    if (m_folder.empty())
        throw Failure(m_folder, Failure::Operation::MakeJournalFolder, Failure::Reason::NoHomeFolder, {}, ENOENT);
    makeFolders(m_folder);
    // One clock reading supplies both the seconds and the fraction, so the two parts of the name
    // describe the same moment.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % 1000000000;
    std::tm utc{};
#ifdef _WIN32
    ::gmtime_s(&utc, &seconds);
    const int process = ::_getpid();
#else
    ::gmtime_r(&seconds, &utc);
    const int process = static_cast<int>(::getpid());
#endif
    char name[96];
    // Zero padding gives each time field a fixed width, which makes comparing names as text the
    // same as comparing times; the process number tells apart runs started at the same instant.
    std::snprintf(name, sizeof name, "run-%04d%02d%02dT%02d%02d%02d.%09lldZ-%d.jsonl", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long long>(nanoseconds), process);
    return std::make_unique<ChangeJournal>(separatorJoined(m_folder, name));
}

std::vector<RunJournals::Run> RunJournals::list() const
{
    std::vector<Run> runs;
    if (m_folder.empty())
        return runs;
    for (const Kept& kept : keptIn(m_folder)) {
        Run run;
        run.path = kept.path;
        run.undone = kept.undone;
        run.started = startedOf(kept.name);
        // The cheap tests come first, and readRun must precede the test of run.files because it
        // does the counting.
        if (kept.size == 0 || !isOwn(run.path) || !readRun(run) || run.files == 0)
            continue;
        runs.push_back(std::move(run));
    }
    return runs;
}

std::optional<RunJournals::Run> RunJournals::newestNotUndone() const
{
    std::vector<Run> runs = list();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (!it->undone)
            return std::move(*it);
    return std::nullopt;
}

void RunJournals::markUndone(const Run& run) const
{
    // A run already undone, or a path without the plain suffix, is left as it is without an error.
    if (run.undone || !endsWith(run.path, Suffix))
        return;
    std::error_code error;
    // Only the end of the name changes, so the journal keeps its place in the order and still
    // counts towards KeptBytes.
    std::filesystem::rename(pathOf(run.path), pathOf(run.path + ".undone"), error);
    if (error)
        fail(Failure::Operation::MarkJournalUndone, run.path, error.value());
}

void RunJournals::finishRun(const std::string& journalPath, std::size_t recorded) const noexcept
{
    // A failed removal is ignored, and pruning follows whether or not this run noted a file.
    if (recorded == 0) {
        std::error_code error;
        std::filesystem::remove(pathOf(journalPath), error);
    }
    prune();
}

void RunJournals::prune() const noexcept
{
    remove(beyondKeptBytes());
}

std::vector<std::string> RunJournals::beyondKeptBytes() const noexcept
{
    std::vector<std::string> beyond;
    if (m_folder.empty())
        return beyond;
    try {
        const std::vector<Kept> kept = keptIn(m_folder);
        std::uintmax_t total = 0;
        // Walks from newest to oldest with a running total that includes the files already marked
        // for removal, so once the limit is passed each older journal goes too. With sizes of 30,
        // 30 and 10 MiB, oldest first, the totals are 10, 40 and 70, and only the oldest exceeds
        // 64. The first file visited is exempt, even when it alone is over the limit.
        for (std::size_t i = kept.size(); i-- > 0;) {
            total += kept[i].size;
            if (i + 1 == kept.size() || total <= KeptBytes)
                continue;
            beyond.push_back(kept[i].path);
        }
        // Collected newest first, so turned round to let the oldest be removed first.
        std::reverse(beyond.begin(), beyond.end());
    } catch (...) {
        // Keeping too much is no failure of the run.
        beyond.clear();
    }
    return beyond;
}

void RunJournals::remove(const std::vector<std::string>& paths) noexcept
{
    for (const std::string& path : paths) {
        // Each path gets its own error code, so one file that is gone or locked does not keep the
        // rest from being removed. No member is used, which lets KeptRunJournal call this from its
        // own thread.
        std::error_code error;
        std::filesystem::remove(pathOf(path), error);
    }
}

} // namespace nerika
