// The open file whose attribute word a change reads and writes (see
// AttributeRecordIo.h for the record's reading and planning).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#include <sys/file.h>

#include "platform/AttributeBits.h"
#include "platform/DosAttributeRecord.h"
#include "platform/FileAttributeHandle.h"
#include "platform/Failure.h"
#include "platform/posix/AttributeRecordIo.h"

namespace nerika {

using namespace posix;

struct FileAttributeHandle::State {
    OpenedFile file;
    StoreKind kind = StoreKind::DosRecord;
    // The volume's own word, for the stores that have one, and its bytes as
    // stored (Ntfs and SmbMount).
    std::uint32_t volumeWord = 0;
    unsigned char volumeBytes[4] = {};
    bool known = false;
    RecordRead record;
    std::string stored;
    mode_t mode = 0;
    NoteRead note;
    // The last plan, for the attributes and read-only it was made for: a
    // change plans once, however often it is asked what it will write.
    std::optional<PlannedWrite> planned;
    std::uint32_t plannedAttributes = 0;
    ReadOnly plannedReadOnly = ReadOnly::Asked;

    // From here on the file is read anew.
    void forget()
    {
        known = false;
        note = {};
        planned.reset();
    }
    int setRecord(const std::string& bytes) { return setNamed(RecordName, bytes); }
    int setNamed(const char* name, const std::string& bytes)
    {
        return posix::setNamed(storeFileOf(file), name, bytes.data(), bytes.size());
    }
    int removeRecord() { return removeNamed(storeFileOf(file), RecordName); }
    // Why the word `after` would make this regular file of an ntfs-3g
    // volume something else (see interixRefusal), or None.
    Failure::Reason interixRefusal(std::uint32_t before, std::uint32_t after)
    {
        if (!interixMatters(before, after) || !showsInterixFiles(storeFileOf(file)))
            return Failure::Reason::None;
        const long long size = file.status.st_size;
        char head[InterixHeadSize] = {};
        std::size_t headLength = 0;
        if (size >= static_cast<long long>(InterixHeadSize)) {
            if (file.pathOnly || systemCalls().lseek(file.fd.get(), 0, SEEK_SET) != 0)
                return Failure::Reason::FirstBytesUnread;
            const ssize_t length = systemCalls().read(file.fd.get(), head, sizeof head);
            if (length < 0)
                return Failure::Reason::FirstBytesUnread;
            headLength = static_cast<std::size_t>(length);
        }
        return posix::interixRefusal(after, size, std::string_view(head, headLength));
    }
    const PlannedWrite& plan(std::uint32_t attributes, ReadOnly readOnly, const std::string& path)
    {
        if (!planned || plannedAttributes != attributes || plannedReadOnly != readOnly) {
            planned = planWrite(record, mode, attributes, creationMask(), readOnly, storeFileOf(file), note, path);
            plannedAttributes = attributes;
            plannedReadOnly = readOnly;
        }
        return *planned;
    }
    int changeMode(mode_t wanted)
    {
        return file.pathOnly ? systemCalls().fchmodat(AT_FDCWD, file.procPath.c_str(), wanted, 0)
                             : systemCalls().fchmod(file.fd.get(), wanted);
    }
    // A user.* attribute written by `apply` while the owner may not write
    // the file: the kernel lets no one but a privileged user do it, so the
    // owner's write is lifted for the moment (and `current`, the file's
    // permission, says so). Returns 0 or the error.
    template <class Apply>
    int writeLifting(mode_t& current, const Apply& apply)
    {
        if (apply() == 0)
            return 0;
        const int error = errno;
        if ((error != EACCES && error != EPERM) || (current & S_IWUSR) != 0)
            return error;
        if (changeMode(current | S_IWUSR) != 0)
            return error;
        current |= S_IWUSR;
        return apply() == 0 ? 0 : errno;
    }
};

FileAttributeHandle::FileAttributeHandle(const std::string& path)
    : FileAttributeHandle(path, LockWait::Wait)
{
}

FileAttributeHandle::FileAttributeHandle(const std::string& path, LockWait wait)
    : m_path(path)
    , m_state(std::make_unique<State>())
{
    const Place place = placeOf(Purpose::Change, path, ChangeOperation);
    if (place.name.empty())
        failBecause(ChangeOperation, path, Failure::Reason::Folder);
    m_state->file = openRegularFile(place, ChangeOperation, path);
    m_state->mode = m_state->file.status.st_mode & 07777;
    m_state->kind = storeKindOf(storeFileOf(m_state->file));
    takeLock(wait);
}

void FileAttributeHandle::lock()
{
    if (!m_locked)
        takeLock(LockWait::Wait);
}

void FileAttributeHandle::takeLock(LockWait wait)
{
    m_locked = true;
    if (m_state->file.pathOnly)
        return;
    // Other runs that change this file wait here until this handle is
    // closed. Where the file system has no locks, the change goes on. A lock
    // that is held (by another run, or by any program) is asked for again
    // for LockWaitSeconds, never waited for without end: then the file is
    // in use, and the run goes on without it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(LockWaitSeconds);
    auto pause = std::chrono::milliseconds(1);
    while (systemCalls().flock(m_state->file.fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)
            break;
        if (errno != EWOULDBLOCK)
            fail(ChangeOperation, m_path, errno);
        if (wait == LockWait::DoNotWait) {
            m_locked = false;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            failBecause(ChangeOperation, m_path, Failure::Reason::InUse, std::to_string(LockWaitSeconds));
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

FileAttributeHandle::~FileAttributeHandle() = default;

std::uint32_t FileAttributeHandle::read()
{
    State& s = *m_state;
    if (s.kind != StoreKind::DosRecord) {
        if (!s.known)
            s.volumeWord = readVolumeWord(s.kind, storeFileOf(s.file), ChangeOperation, m_path, &s.volumeBytes);
        s.known = true;
        return s.volumeWord;
    }
    if (!s.known) {
        const ssize_t length = readRecordOf(s.file, s.stored);
        s.record = interpretRecord(length, errno, s.stored, ChangeOperation, m_path);
        s.known = true;
    }
    return wordOf(s.record, s.mode);
}

FileState FileAttributeHandle::state(const FileState* journaled)
{
    FileState state;
    state.attributes = read() & AttributeBits::All;
    State& s = *m_state;
    state.permissions = s.mode;
    state.device = static_cast<std::uint64_t>(s.file.status.st_dev);
    state.inode = static_cast<std::uint64_t>(s.file.status.st_ino);
    if (s.kind == StoreKind::DosRecord) {
        if (s.record.state == RecordState::Present)
            state.records.push_back({RecordName, s.stored});
        // The writers' note only where it matters: where the planned change
        // writes or removes it (listed without bytes when the file has
        // none), where `journaled` lists it, or where nothing was planned.
        const bool planTouchesNote = s.planned && s.planned->note != PlannedWrite::Note::Leave;
        const bool listNote = journaled ? journaled->record(WritersName) != nullptr
                                        : !s.planned || planTouchesNote;
        if (listNote && s.record.state != RecordState::Unsupported) {
            readNote(storeFileOf(s.file), s.note, ChangeOperation, m_path);
            if (s.note.bytes)
                state.records.push_back({WritersName, *s.note.bytes});
            else if (!journaled && planTouchesNote)
                state.records.push_back({WritersName, std::string()});
        }
    } else if (const char* name = volumeWordName(s.kind)) {
        state.records.push_back(
            {name, std::string(reinterpret_cast<const char*>(s.volumeBytes), sizeof s.volumeBytes)});
    }
    return state;
}

void FileAttributeHandle::restore(const FileState& state)
{
    constexpr Failure::Operation RestoreOperation = Failure::Operation::RestoreState;
    read();
    State& s = *m_state;
    const FileState::Record* savedNote = s.kind == StoreKind::DosRecord ? state.record(WritersName) : nullptr;
    if (savedNote)
        readNote(storeFileOf(s.file), s.note, RestoreOperation, m_path);
    const std::optional<std::string> noteNow = s.note.bytes;
    // From here on the handle no longer knows what the file holds.
    s.forget();
    switch (s.kind) {
    case StoreKind::Fat:
        if ((s.volumeWord & AttributeBits::All) != state.attributes)
            writeVolumeWord(s.kind, storeFileOf(s.file), withFourBits(s.volumeWord, state.attributes),
                            RestoreOperation, m_path);
        return;
    case StoreKind::Ntfs:
    case StoreKind::SmbMount: {
        const char* name = volumeWordName(s.kind);
        const FileState::Record* saved = state.record(name);
        if (!saved || saved->bytes.size() != sizeof s.volumeBytes)
            failBecause(RestoreOperation, m_path, Failure::Reason::NoVolumeWord);
        if (std::memcmp(saved->bytes.data(), s.volumeBytes, sizeof s.volumeBytes) != 0
            && s.setNamed(name, saved->bytes) != 0)
            fail(RestoreOperation, m_path, errno);
        break;
    }
    case StoreKind::DosRecord: {
        // The owner's write, lifted for the records where it is missing, is
        // set as recorded below; a failure after the lifting drops it again.
        const mode_t unlifted = s.mode;
        const auto applyLifting = [&](const auto& apply) {
            if (const int error = s.writeLifting(s.mode, apply); error != 0) {
                if (s.mode != unlifted)
                    s.changeMode(unlifted);
                fail(RestoreOperation, m_path, error);
            }
        };
        const FileState::Record* saved = state.record(RecordName);
        const bool present = s.record.state == RecordState::Present;
        const bool rewrite = saved && (!present || s.stored != saved->bytes);
        const bool remove = !saved && present;
        if (rewrite || remove)
            applyLifting([&] { return rewrite ? s.setRecord(saved->bytes) : s.removeRecord(); });
        // The writers' note only where the state lists it (without bytes:
        // the file had none).
        if (savedNote && savedNote->bytes.empty() && noteNow)
            applyLifting([&] { return removeNamed(storeFileOf(s.file), WritersName); });
        else if (savedNote && !savedNote->bytes.empty() && noteNow != savedNote->bytes)
            applyLifting([&] { return s.setNamed(WritersName, savedNote->bytes); });
        break;
    }
    }
    if (s.mode != state.permissions) {
        if (s.changeMode(static_cast<mode_t>(state.permissions)) != 0)
            fail(RestoreOperation, m_path, errno);
        s.mode = static_cast<mode_t>(state.permissions);
    }
}

FileState FileAttributeHandle::stateAfter(const FileState& from, std::uint32_t attributes, std::uint32_t mask,
                                          ReadOnly readOnly)
{
    read();
    const State& s = *m_state;
    FileState after = from;
    switch (s.kind) {
    case StoreKind::Fat:
        // The driver keeps the write bits in step with read-only itself.
        after.attributes = attributes & AttributeBits::All;
        after.permissions = (from.permissions & ~0222u) | (s.mode & 0222u);
        return after;
    case StoreKind::Ntfs:
    case StoreKind::SmbMount: {
        FileState::Record* saved = after.record(volumeWordName(s.kind));
        if (!saved || saved->bytes.size() != 4)
            return after;
        unsigned char bytes[4];
        std::memcpy(bytes, saved->bytes.data(), sizeof bytes);
        const std::uint32_t word = volumeWordOf(s.kind, bytes);
        const std::uint32_t written = withFourBits(word, attributes);
        after.attributes = written & AttributeBits::All;
        if (written == word)
            return after;
        if (s.kind == StoreKind::SmbMount) {
            for (int i = 0; i < 4; ++i)
                bytes[i] = static_cast<unsigned char>(written >> (8 * i));
        } else {
            const std::uint32_t stored = written == 0 ? NtfsNormal : written;
            std::memcpy(bytes, &stored, sizeof bytes);
        }
        saved->bytes.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
        return after;
    }
    case StoreKind::DosRecord:
        break;
    }
    // The writers' note as `from` lists it: a state that does not list it
    // comes from a change that did not touch it, and what it left lists
    // none either; one listed without bytes is one the file did not have.
    const bool noteListed = from.record(WritersName) != nullptr;
    NoteRead note;
    note.known = true;
    if (const FileState::Record* listed = from.record(WritersName); listed && !listed->bytes.empty())
        note.bytes = listed->bytes;
    const auto withNote = [&](const std::optional<std::string>& bytes) {
        std::erase_if(after.records, [](const FileState::Record& record) { return record.name == WritersName; });
        if (noteListed && bytes)
            after.records.push_back({WritersName, *bytes});
        return after;
    };
    RecordRead read;
    read.state = s.record.state == RecordState::Unsupported ? RecordState::Unsupported : RecordState::Absent;
    if (const FileState::Record* saved = after.record(RecordName)) {
        read.record = DosAttributeRecord::parse(saved->bytes);
        if (!read.record)
            return withNote(note.bytes);
        read.state = RecordState::Present;
    }
    const PlannedWrite plan = planWrite(read, static_cast<mode_t>(from.permissions), attributes, static_cast<mode_t>(mask),
                                        readOnly, storeFileOf(s.file), note, m_path);
    if (plan.change.refusal != Failure::Reason::None)
        return withNote(note.bytes);
    std::optional<DosAttributeRecord> record = read.record;
    if (plan.change.record) {
        record = plan.change.record;
        const std::string bytes = plan.change.record->serialize();
        if (FileState::Record* saved = after.record(RecordName))
            saved->bytes = bytes;
        else
            after.records.insert(after.records.begin(), {RecordName, bytes});
    }
    after.permissions = plan.wanted;
    after.attributes = dosRecordWord(record, plan.wanted) & AttributeBits::All;
    switch (plan.note) {
    case PlannedWrite::Note::Leave:
        return withNote(note.bytes);
    case PlannedWrite::Note::Write:
        return withNote(plan.noteBytes);
    case PlannedWrite::Note::Remove:
        break;
    }
    return withNote(std::nullopt);
}

std::uint32_t FileAttributeHandle::creationMask()
{
    return posix::creationMask();
}

Failure::Reason FileAttributeHandle::refusal(std::uint32_t attributes)
{
    const std::uint32_t before = read();
    State& s = *m_state;
    switch (s.kind) {
    case StoreKind::Ntfs:
        return s.interixRefusal(before, withFourBits(s.volumeWord, attributes));
    case StoreKind::DosRecord:
        return s.plan(attributes, ReadOnly::Asked, m_path).change.refusal;
    case StoreKind::Fat:
    case StoreKind::SmbMount:
        break;
    }
    return Failure::Reason::None;
}

bool FileAttributeHandle::needsWrite(std::uint32_t attributes, ReadOnly readOnly)
{
    read();
    State& s = *m_state;
    if (s.kind != StoreKind::DosRecord)
        return withFourBits(s.volumeWord, attributes) != s.volumeWord;
    const PlannedWrite& plan = s.plan(attributes, readOnly, m_path);
    return plan.change.refusal != Failure::Reason::None || plan.change.record || plan.wanted != s.mode;
}

namespace {

// Whether a write is read back from the volume. Only bench/compare-change.sh
// turns it off (NERIKA_BENCH_NO_READ_BACK), to measure what it costs.
bool readsBack() noexcept
{
    static const bool on = std::getenv("NERIKA_BENCH_NO_READ_BACK") == nullptr;
    return on;
}

// The reason for the first of the four bits that the volume holds otherwise
// than it was written.
Failure::Reason notKeptReason(std::uint32_t written, std::uint32_t kept) noexcept
{
    const std::uint32_t lost = (written ^ kept) & AttributeBits::All;
    if (lost & AttributeBits::ReadOnly)
        return Failure::Reason::NotKeptReadOnly;
    if (lost & AttributeBits::Hidden)
        return Failure::Reason::NotKeptHidden;
    if (lost & AttributeBits::System)
        return Failure::Reason::NotKeptSystem;
    if (lost & AttributeBits::Archive)
        return Failure::Reason::NotKeptArchive;
    return Failure::Reason::NotKeptRecord;
}

// Whether the file's record holds exactly `bytes`: one read of no more than
// their length and a byte, into a buffer on the stack, compared in place.
bool recordHolds(const OpenedFile& file, std::string_view bytes)
{
    char kept[256];
    if (bytes.size() >= sizeof kept) {
        std::string longer;
        return readRecordOf(file, longer) >= 0 && longer == bytes;
    }
    const ssize_t length = getNamed(storeFileOf(file), RecordName, kept, bytes.size() + 1);
    return length == static_cast<ssize_t>(bytes.size()) && std::memcmp(kept, bytes.data(), bytes.size()) == 0;
}

// The failure of a step after another took (`error` the system's, or 0 with
// the program's own reason `what`), saying whether what was written to the
// file was put back.
[[noreturn]] void failPuttingBack(const std::string& path, int error, Failure::Reason what, bool putBack)
{
    const Failure::Reason reason = putBack ? Failure::Reason::WrittenPutBack : Failure::Reason::WrittenNotPutBack;
    if (error != 0)
        throw Failure(path, ChangeOperation, reason, Failure::Reason::System, std::strerror(error), error);
    throw Failure(path, ChangeOperation, reason, what);
}

} // namespace

void FileAttributeHandle::write(std::uint32_t attributes, ReadOnly readOnly)
{
    const std::uint32_t before = read();
    State& s = *m_state;
    if (s.kind != StoreKind::DosRecord) {
        // One write of the whole word, every other bit as read; read-only
        // is the word's bit (the volume or the server keeps the permission).
        const std::uint32_t word = withFourBits(s.volumeWord, attributes);
        if (word == s.volumeWord)
            return;
        if (s.kind == StoreKind::Ntfs)
            if (const Failure::Reason why = s.interixRefusal(before, word); why != Failure::Reason::None)
                throw Failure(m_path, ChangeOperation, why, std::string(), ENOTSUP);
        const StoreFile file = storeFileOf(s.file);
        writeVolumeWord(s.kind, file, word, ChangeOperation, m_path);
        if (readsBack()) {
            // What the volume holds now, on the same descriptor.
            struct stat now;
            if (systemCalls().fstat(s.file.fd.get(), &now) != 0)
                fail(ChangeOperation, m_path, errno);
            const std::uint32_t kept = readVolumeWord(s.kind, file, ChangeOperation, m_path);
            if (!S_ISREG(now.st_mode) || ((kept ^ word) & AttributeBits::All) != 0) {
                s.forget();
                bool putBack = true;
                try {
                    writeVolumeWord(s.kind, file, s.volumeWord, ChangeOperation, m_path);
                } catch (const Failure&) {
                    putBack = false;
                }
                failPuttingBack(m_path, 0,
                                S_ISREG(now.st_mode) ? notKeptReason(word, kept) : Failure::Reason::ShownAsOther,
                                putBack);
            }
        }
        s.volumeWord = word;
        return;
    }
    const RecordRead& read = s.record;

    s.plan(attributes, readOnly, m_path);
    // The plan is used up by the write: whatever comes of it, the file is
    // planned anew afterwards.
    PlannedWrite plan = std::move(*s.planned);
    s.planned.reset();
    DosRecordChange& change = plan.change;
    // A bit that the volume cannot keep: nothing of the change is made.
    if (change.refusal != Failure::Reason::None)
        throw Failure(m_path, ChangeOperation, change.refusal, std::string(), ENOTSUP);
    const bool writeRecord = change.record.has_value();

    const mode_t original = s.mode;
    const mode_t wanted = plan.wanted;
    mode_t current = original;
    const std::string bytes = writeRecord ? change.record->serialize() : std::string();
    if (!writeRecord && wanted == original)
        return;

    // Puts back what was written so far: the record as it was (or none),
    // the writers' note as it was (as far as it was read), then the
    // permission. True when all went back.
    bool recordWritten = false;
    bool noteTouched = false;
    const auto putBack = [&] {
        bool done = true;
        if (recordWritten)
            done = (read.state == RecordState::Present ? s.setRecord(s.stored) : s.removeRecord()) == 0;
        if (noteTouched)
            done = (s.note.bytes ? s.setNamed(WritersName, *s.note.bytes)
                                 : removeNamed(storeFileOf(s.file), WritersName))
                    == 0
                && done;
        if (current != original)
            done = s.changeMode(original) == 0 && done;
        return done;
    };
    // The writers' note where the owner can write the file: before the
    // permission is taken away, after it is given back.
    const auto changeNote = [&] {
        if (plan.note == PlannedWrite::Note::Leave)
            return;
        const bool writing = plan.note == PlannedWrite::Note::Write;
        const int error = s.writeLifting(current, [&] {
            return writing ? s.setNamed(WritersName, plan.noteBytes) : removeNamed(storeFileOf(s.file), WritersName);
        });
        noteTouched = error == 0;
        // A volume that keeps the record but not the note (or a note gone
        // meanwhile) leaves the writers to the rule. A note that stays
        // after read-only was cleared is stale once the permission is not
        // the one it names, and so harmless.
        if (error == 0 || error == ENOTSUP || error == ENODATA || (wanted & S_IWUSR) != 0)
            return;
        failPuttingBack(m_path, error, Failure::Reason::None, putBack());
    };

    if (writeRecord) {
        if (const int error = s.writeLifting(current, [&] { return s.setRecord(bytes); }); error != 0) {
            if (current == original)
                fail(ChangeOperation, m_path, error);
            failPuttingBack(m_path, error, Failure::Reason::None, putBack());
        }
    }
    recordWritten = writeRecord;
    if ((wanted & S_IWUSR) == 0)
        changeNote();
    if (wanted != current) {
        if (s.changeMode(wanted) != 0) {
            // Not the owner, for one: put the record back as it was, so that
            // the file does not read differently from what its permissions say.
            const int error = errno;
            if (!recordWritten && !noteTouched && current == original)
                fail(ChangeOperation, m_path, error);
            failPuttingBack(m_path, error, Failure::Reason::None, putBack());
        }
        current = wanted;
    }
    if ((wanted & S_IWUSR) != 0)
        changeNote();
    if (readsBack()) {
        // What the volume kept, read on the same descriptor: one fstat where
        // the permission was written, one read of the record where it was.
        struct stat now;
        now.st_mode = wanted;
        if (wanted != original && systemCalls().fstat(s.file.fd.get(), &now) != 0)
            fail(ChangeOperation, m_path, errno);
        Failure::Reason lost = Failure::Reason::None;
        if ((now.st_mode & 0222) != (wanted & 0222)) {
            lost = Failure::Reason::NotKeptReadOnly;
        } else if (writeRecord && !recordHolds(s.file, bytes)) {
            // Only now is the record read whole, to name the bit it lost.
            std::string kept;
            readRecordOf(s.file, kept);
            const std::optional<DosAttributeRecord> keptRecord = DosAttributeRecord::parse(kept);
            lost = notKeptReason(change.record->attributes(), keptRecord ? keptRecord->attributes() : 0);
        }
        if (lost != Failure::Reason::None) {
            const bool done = putBack();
            s.forget();
            failPuttingBack(m_path, 0, lost, done);
        }
    }
    s.mode = wanted;
    if (writeRecord) {
        s.stored = bytes;
        s.record = {RecordState::Present, std::move(change.record)};
    }
    if (noteTouched) {
        s.note.known = true;
        s.note.bytes = plan.note == PlannedWrite::Note::Write ? std::optional<std::string>(plan.noteBytes)
                                                               : std::nullopt;
    }
}

} // namespace nerika
