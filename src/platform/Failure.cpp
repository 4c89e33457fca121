/*
 * Builds the wording of a failure from its parts: path, kind of operation, kind of reason and
 * detail. The kinds index tables of English patterns, and another language supplies its own
 * lookups through the same Words structure. The finished English text is stored in the object for
 * what(), so whatever sets a part must word the failure again afterwards. The with... methods do
 * this on a copy and leave the original as it was.
 */
#include "platform/Failure.h"

#include <iterator>
#include <cerrno>
#include <ostream>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace nerika {

namespace {

using Operation = Failure::Operation;
using Reason = Failure::Reason;

// Indexed by the value of Operation, so the entries must stand in the order of the enum. The empty
// first entry is None, which the joined text leaves out.
constexpr std::string_view EnglishOperations[]{
    "",
    "status",
    "getfile",
    "getfolder",
    "copyfolder",
    "deletefolder",
    "cannot read the attributes of",
    "cannot change the attributes of",
    "cannot restore the state of",
    "cannot list",
    "cannot create",
    "cannot read",
    "cannot copy",
    "cannot copy into",
    "cannot put the copy on disk",
    "cannot remove",
    "cannot keep aside",
    "cannot put back",
    "put back",
    "cannot remove the kept file",
    "cannot name the copy after",
    "the run was interrupted",
    "cannot open the journal",
    "cannot trust the journal",
    "cannot read the journal",
    "cannot write the journal",
    "cannot read the list",
    "cannot make the folder of the journals",
    "cannot name the journal as undone",
    "cannot write",
};

// Indexed by the value of Reason, in the order of the enum. A pattern that is only a blank takes
// its whole text from the detail, as System and Described do.
constexpr std::string_view EnglishReasons[]{
    "",
    "{}",
    "{}",
    "is a symbolic link",
    "is a folder",
    "is not a folder",
    "is not a regular file",
    "exists and is not a folder",
    "a root folder is never removed",
    "source and destination are the same folder",
    "the user.DOSATTRIB record has a form that cannot be read",
    "is in use: another program holds a lock on it (asked for {} seconds)",
    "the journal holds no attribute word for this volume",
    "is no longer the folder that was looked at",
    "is the kept folder itself",
    "leads out of the kept folder",
    "was moved while it was read",
    "no holding folder could be made",
    "the destination lies inside the folder to copy",
    "the destination holds the folder to copy",
    "the folder has no name of its own",
    "the file lies outside {}",
    "{}; what was written to the file was put back",
    "{}; what was written to the file could not be put back",
    "holds no manifest of the files kept in it",
    "its manifest is not one of nerika's",
    "{} kept file(s)",
    "there is no home folder to keep them in",
    "it is not a regular file",
    "it belongs to another user (uid {}), who could have written anything in it",
    "others can write it (mode {})",
    "it has other names (hard links)",
    "the journal's name is empty",
    "it exists and is not a journal of nerika-cli",
    "it is a symbolic link",
    "the journal holds no header of a journal of nerika-cli",
    "the last line is cut off (the run ended while writing it); its files were not changed",
    "the last line is not a line of a journal",
    "the path is not absolute, or holds \".\" or \"..\"",
    "the path lies outside the folder of its run ({})",
    "{}",
    "this file system cannot keep the read-only attribute",
    "this file system cannot keep the hidden attribute",
    "this file system cannot keep the system attribute",
    "this file system cannot keep the archive attribute",
    "with the system attribute ntfs-3g would show this empty file as a FIFO",
    "with the system attribute ntfs-3g would show this 1-byte file as a socket",
    "with the system attribute ntfs-3g would show this file as a device",
    "with the system attribute ntfs-3g would show this file as a symbolic link",
    "cannot read the file's first bytes to tell whether ntfs-3g would show it as a special file",
    "this volume did not keep the read-only attribute",
    "this volume did not keep the hidden attribute",
    "this volume did not keep the system attribute",
    "this volume did not keep the archive attribute",
    "this volume did not keep the attribute record as it was written",
    "this volume shows the file as something else than a file",
};

// The arrays take their size from their entries, so a kind added without its text stops the build.
// Only the number is compared: two entries in the wrong order still compile and give the wrong
// words.
static_assert(std::size(EnglishOperations) == static_cast<std::size_t>(Operation::Count));
static_assert(std::size(EnglishReasons) == static_cast<std::size_t>(Reason::Count));

// Count is the size of the table and not a kind; passing it would read past the end.
std::string_view englishOperation(Operation operation)
{
    return EnglishOperations[static_cast<std::size_t>(operation)];
}

std::string_view englishReason(Reason reason)
{
    return EnglishReasons[static_cast<std::size_t>(reason)];
}

// `pattern` with its first "{}" replaced by `value`.
std::string filled(std::string_view pattern, std::string_view value)
{
    // Only the pattern is searched, and only once, so braces inside the value stay as they are. A
    // pattern without a blank drops the value; "{} kept file(s)" with 3 gives "3 kept file(s)".
    std::string text(pattern);
    const std::string::size_type blank = text.find("{}");
    if (blank != std::string::npos)
        text.replace(blank, 2, value);
    return text;
}

} // namespace

// The last text starts with a space because it is appended without a separator.
const Failure::Words Failure::EnglishWords{englishOperation, englishReason, " (it is kept at {})"};

Failure::Failure(std::string path, Operation operation, int errorCode, std::string systemError)
    : m_path(std::move(path))
    , m_operation(operation)
    , m_reason(Reason::System)
    , m_detail(std::move(systemError))
    , m_errorCode(errorCode)
{
    // Comes after all members are set, since the text is built from them. Path a.txt, operation
    // Read and the system text "No such file" give "a.txt: cannot read: No such file".
    word();
}

// Reason is a scoped enum, so an int error code can never select this constructor in place of the
// one above.
Failure::Failure(std::string path, Operation operation, Reason reason, std::string detail, int errorCode)
    : m_path(std::move(path))
    , m_operation(operation)
    , m_reason(reason)
    , m_detail(std::move(detail))
    , m_errorCode(errorCode)
{
    word();
}

Failure::Failure(std::string path, Operation operation, Reason reason, Reason cause, std::string detail, int errorCode)
    : m_path(std::move(path))
    , m_operation(operation)
    , m_reason(reason)
    , m_cause(cause)
    , m_detail(std::move(detail))
    , m_errorCode(errorCode)
{
    word();
}

void Failure::word()
{
    // what() returns a pointer and may not throw, so the text has to live in the object and be
    // built beforehand.
    m_what = text();
}

std::string Failure::systemError() const
{
    return reasonText(englishWords());
}

std::string Failure::reasonText(const Words& words) const
{
    if (m_reason == Reason::None)
        return {};
    // Filled from the inside out: the detail goes into the cause, and that text into the reason.
    // OutsideFolder with detail /a as the cause of WrittenPutBack gives "the file lies outside /a;
    // what was written to the file was put back".
    if (m_cause != Reason::None)
        return filled(words.reason(m_reason), filled(words.reason(m_cause), m_detail));
    return filled(words.reason(m_reason), m_detail);
}

std::string Failure::text(const Words& words) const
{
    return joined({m_path, std::string(words.operation(m_operation)), reasonText(words)}, words);
}

std::string Failure::textAfterPath(const Words& words) const
{
    return joined({std::string(words.operation(m_operation)), reasonText(words)}, words);
}

std::string Failure::joined(std::initializer_list<std::string> parts, const Words& words) const
{
    std::string joined;
    for (const std::string& part : parts) {
        // An empty part is skipped together with its separator, so a failure without a path starts
        // with the operation and has no stray colon.
        if (part.empty())
            continue;
        if (!joined.empty())
            joined += ": ";
        joined += part;
    }
    // Follows the parts whichever of them are present, so the place of a kept file is shown even
    // where the path is left out.
    if (!m_keptAt.empty())
        joined += filled(words.keptAt, m_keptAt);
    return joined;
}

Failure Failure::withPath(std::string path) const
{
    Failure failure = *this;
    failure.m_path = std::move(path);
    // The copy still carries the text with the old path until it is worded again.
    failure.word();
    return failure;
}

Failure Failure::withKeptAt(std::string place) const
{
    Failure failure = *this;
    failure.m_keptAt = std::move(place);
    failure.word();
    return failure;
}

std::ostream& operator<<(std::ostream& out, const Failure& failure)
{
    return out << failure.text();
}

Failure Failure::of(const std::exception& error)
{
    // A Failure keeps its kinds, so it can still be worded in any language; other exceptions keep
    // only their own text.
    if (const auto* failure = dynamic_cast<const Failure*>(&error))
        return *failure;
    // The path is left empty, which is how ofFile knows that it has to supply one.
    return {{}, Operation::None, Reason::Described, error.what()};
}

Failure Failure::ofFile(const std::exception& error, const std::string& file)
{
    Failure failure = of(error);
    if (failure.path().empty())
        return failure.withPath(file);
#ifdef _WIN32
    // Windows has separate codes for a missing file and a missing folder on the way to it; on
    // POSIX, ENOENT stands for both.
    const bool missing = failure.errorCode() == ERROR_FILE_NOT_FOUND || failure.errorCode() == ERROR_PATH_NOT_FOUND;
#else
    const bool missing = failure.errorCode() == ENOENT;
#endif
    if (missing)
        return failure.withPath(file);
    // Any other error keeps the path it names, which may be a different one from the file being
    // changed.
    return failure;
}

} // namespace nerika
