/*
 * Carries out status, listing, attribute and tree operations on UTF-8 paths through the
 * wide-character Win32 calls. A path is widened, the folders leading to it are checked for links,
 * its last component is classified, and only then does the real work start. Listing, copying and
 * removal share one enumeration routine, and the two tree operations recurse from inside its
 * callback. The UTF-8 path travels beside the wide one because failures are thrown as Failure
 * objects that name it; the status query turns them into a return value instead. No state is kept
 * between calls.
 */
#include "platform/NativeFileSystem.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/AttributeBits.h"
#include "platform/Failure.h"
#include "platform/NativePath.h"

namespace nerika {

namespace {

// The bits SetFileAttributesW accepts; any other bit read from a file is
// the system's own and is not written back.
constexpr DWORD SettableBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE
    | FILE_ATTRIBUTE_TEMPORARY;

// The word to hand to SetFileAttributesW: only settable bits, and
// FILE_ATTRIBUTE_NORMAL in place of no bit at all.
DWORD settable(DWORD attributes)
{
    // A read-only folder reads as 0x11 (directory 0x10, read-only 0x01) and yields 0x01; a plain
    // folder reads as 0x10, which leaves no bit, so it yields FILE_ATTRIBUTE_NORMAL, 0x80.
    const DWORD bits = attributes & SettableBits;
    return bits != 0 ? bits : FILE_ATTRIBUTE_NORMAL;
}

// Converts in two passes: the first call, given no buffer, returns the byte count and the second
// fills a string of that size. Because length is passed explicitly, no terminating null is counted
// or written. Empty text, or text that cannot be measured, gives an empty string.
std::string toUtf8(const wchar_t* text, int length)
{
    if (length == 0)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

std::string nameOf(const WIN32_FIND_DATAW& data)
{
    return toUtf8(data.cFileName, static_cast<int>(std::wcslen(data.cFileName)));
}

std::string systemMessage(DWORD error)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // here, hence the cast of a pointer's address below. The buffer belongs to this function
    // afterwards and must go back through LocalFree.
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length > 0 && buffer)
        message = toUtf8(buffer, static_cast<int>(length));
    if (buffer)
        ::LocalFree(buffer);
    // System messages usually end in a full stop and a line break; trimming from the back turns
    // "Access is denied.\r\n" into "Access is denied".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '
                                || message.back() == '.'))
        message.pop_back();
    // Runs after the trimming, so a message made of nothing but trimmed characters also falls back
    // to the number, as in "system error 5".
    if (message.empty())
        message = "system error " + std::to_string(error);
    return message;
}

// The error code is a parameter so that callers read GetLastError before systemMessage makes
// further system calls that could overwrite it.
[[noreturn]] void fail(Failure::Operation operation, const std::string& path, DWORD error)
{
    throw Failure(path, operation, static_cast<int>(error), systemMessage(error));
}

// For refusals decided by this code rather than by a failed system call, so there is no error
// number or system text to carry.
[[noreturn]] void failBecause(Failure::Operation operation, const std::string& path, Failure::Reason reason)
{
    throw Failure(path, operation, reason);
}

// The operation is passed in only to label the Failure thrown when the path is not valid UTF-8. An
// empty path returns early because MultiByteToWideChar rejects a length of zero.
std::wstring toWide(Failure::Operation operation, const std::string& path)
{
    if (path.empty())
        return {};
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 an error; without it the bad bytes would be
    // replaced and the result could name a different file.
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0);
    if (size <= 0)
        fail(operation, path, ::GetLastError());
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), out.data(), size);
    return out;
}

// Adds a separator only when one is not there yet: "C:\" and "a" give "C:\a", and "C:\d" and "a"
// give "C:\d\a".
std::wstring joinWide(const std::wstring& folder, const std::wstring& name)
{
    std::wstring result = folder;
    if (result.empty() || result.back() != L'\\')
        result.push_back(L'\\');
    result.append(name);
    return result;
}

// Symbolic links and junctions are links; other reparse points (cloud
// placeholders, deduplicated files) are ordinary files and folders.
bool isLinkTag(DWORD tag)
{
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

// dwReserved0 holds the reparse tag only when the reparse-point attribute is set, so the attribute
// has to be tested first.
bool isLinkEntry(const WIN32_FIND_DATAW& data)
{
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isLinkTag(data.dwReserved0);
}

// The reparse tag of a path whose attributes carry FILE_ATTRIBUTE_REPARSE_POINT.
DWORD reparseTag(const std::wstring& path)
{
    // GetFileAttributesW reports that a reparse point exists but not its kind; the find data
    // carries the tag. The search names the entry itself, so a link is described rather than its
    // target. When the search fails the result is 0, which isLinkTag does not count as a link.
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    ::FindClose(find);
    return data.dwReserved0;
}

// Classifies the path itself without following a link in its last component. Whatever makes the
// attribute query fail is reported as Missing, with the system's code telling the cases apart. In
// that case attributesOut is left untouched.
NativeFileSystem::Status statusOf(const std::wstring& path, DWORD* attributesOut = nullptr)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {NativeFileSystem::Kind::Missing, static_cast<int>(::GetLastError())};
    if (attributesOut)
        *attributesOut = attributes;
    // Must come before the folder test: a junction or a link to a folder also carries
    // FILE_ATTRIBUTE_DIRECTORY and would otherwise be reported as Folder.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isLinkTag(reparseTag(path)))
        return {NativeFileSystem::Kind::SymbolicLink, 0};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {NativeFileSystem::Kind::Folder, 0};
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return {NativeFileSystem::Kind::Other, 0};
    return {NativeFileSystem::Kind::RegularFile, 0};
}

// Refuses a symbolic link or junction anywhere on the way to the path's last
// component (that one is its caller's to judge): a folder of the tree that
// was swapped for a link is never gone through.
void refuseLinksOnTheWay(Failure::Operation operation, const std::string& path)
{
    // start is the first position after the root. For "C:\a\b" it is 3, so the loop first stops at
    // index 4 and checks "C:\a"; no separator follows, so "b" is left to the caller.
    std::size_t start = 0;
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
        start = 3;
    } else if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // A network path: the server and the share are not folders to check.
        start = path.find('\\', 2);
        // For "\\srv\share\dir\f" the first search finds index 5, this one index 11, and start
        // becomes 12, so the first folder checked is "\\srv\share\dir". If either separator is
        // absent, start is the path's length and the loop does not run.
        start = start == std::string::npos ? path.size() : path.find('\\', start + 1);
        start = start == std::string::npos ? path.size() : start + 1;
    }
    // The condition at + 1 < path.size() ends the walk at a trailing separator, so in "C:\a\" the
    // folder "a" still counts as the last component.
    for (std::size_t at = path.find('\\', start); at != std::string::npos && at + 1 < path.size();
         at = path.find('\\', at + 1)) {
        // A doubled separator would only produce the same folder again with a separator at its
        // end.
        if (at == 0 || path[at - 1] == '\\')
            continue;
        const std::string folder = path.substr(0, at);
        const std::wstring wide = toWide(operation, folder);
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        // A folder whose attributes cannot be read is passed over here; the operation that follows
        // reports its own error for the whole path.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
            && isLinkTag(reparseTag(wide)))
            failBecause(operation, folder, Failure::Reason::SymbolicLink);
    }
}

// The attribute word of a regular file, failing for anything else.
DWORD regularFileAttributes(Failure::Operation operation, const std::string& path, const std::wstring& wide)
{
    // Checking the parents first means that a link among them is named in the failure, before the
    // last component is looked at through it.
    refuseLinksOnTheWay(operation, path);
    DWORD attributes = 0;
    const NativeFileSystem::Status status = statusOf(wide, &attributes);
    if (status.kind == NativeFileSystem::Kind::RegularFile)
        return attributes;
    // Missing carries the code that statusOf saved, so the failure shows the system's cause, such
    // as a path not found or access denied.
    if (status.kind == NativeFileSystem::Kind::Missing)
        fail(operation, path, static_cast<DWORD>(status.error));
    if (status.kind == NativeFileSystem::Kind::SymbolicLink)
        failBecause(operation, path, Failure::Reason::SymbolicLink);
    if (status.kind == NativeFileSystem::Kind::Folder)
        failBecause(operation, path, Failure::Reason::Folder);
    failBecause(operation, path, Failure::Reason::NotRegularFile);
}

// Calls visit(data) for every entry of the folder except "." and "..".
template <typename Visit>
void forEachEntry(Failure::Operation operation, const std::string& path, const std::wstring& folder, Visit&& visit)
{
    // The record is local to each call, so a visit that recurses into a subfolder does not
    // overwrite the entry its caller is still using.
    WIN32_FIND_DATAW data;
    const std::wstring pattern = joinWide(folder, L"*");
    // FindExInfoBasic leaves out the short alternate names, which nothing here reads, and the
    // large fetch asks for bigger batches of entries.
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return; // an empty drive root
        fail(operation, path, error);
    }
    // Closes the search on every way out, including an exception thrown by visit or by the failure
    // at the end of the loop.
    struct Closer {
        HANDLE handle;
        ~Closer() { ::FindClose(handle); }
    } closer{find};
    do {
        const wchar_t* name = data.cFileName;
        // The continue jumps to the loop condition, so FindNextFileW still advances. Letting "."
        // or ".." through would send the recursive visitors back into the same folder or up to its
        // parent.
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0')))
            continue;
        visit(data);
    } while (::FindNextFileW(find, &data));
    // Read directly after FindNextFileW returned false: ERROR_NO_MORE_FILES is the normal end, and
    // another code means the listing was cut short.
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES)
        fail(operation, path, error);
}

// Volume and file index: what tells two paths to the same folder apart.
struct FileIdentity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    // Stays false when the folder could not be opened or queried. Such an identity equals nothing,
    // not even another unknown one, so two failed lookups are not taken for the same folder.
    bool known = false;
    bool operator==(const FileIdentity& other) const
    {
        return known && other.known && volume == other.volume && high == other.high && low == other.low;
    }
};

FileIdentity identityOf(const std::wstring& path)
{
    FileIdentity identity;
    // FILE_FLAG_BACKUP_SEMANTICS is required to open a folder at all, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target. Asking only for
    // attributes and sharing everything keeps the handle from blocking other users of the folder.
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return identity;
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileInformationByHandle(handle, &information)) {
        identity.volume = information.dwVolumeSerialNumber;
        identity.high = information.nFileIndexHigh;
        identity.low = information.nFileIndexLow;
        identity.known = true;
    }
    ::CloseHandle(handle);
    return identity;
}

constexpr Failure::Operation CopyOperation = Failure::Operation::Copy;
constexpr Failure::Operation RemoveOperation = Failure::Operation::Remove;

// Copies a tree depth first: copyContent handles the entries of one folder and calls copyFolder
// for subfolders, which calls copyContent again. The one thing held throughout is the identity of
// the folder to leave out.
class TreeCopier {
public:
    explicit TreeCopier(FileIdentity skip) : m_skip(skip) {}

    // Both folders must already exist. The scope governs only this level: a scope other than
    // WholeContent leaves out the files and links found directly here, while subfolders are still
    // copied with everything in them.
    void copyContent(const std::wstring& source, const std::string& sourcePath, const std::wstring& destination,
                     const std::string& destinationPath, NativeFileSystem::CopyScope scope)
    {
        forEachEntry(CopyOperation, sourcePath, source, [&](const WIN32_FIND_DATAW& data) {
            const std::wstring from = joinWide(source, data.cFileName);
            const std::wstring to = joinWide(destination, data.cFileName);
            const std::string fromPath = NativePath::join(sourcePath, nameOf(data));
            const std::string toPath = NativePath::join(destinationPath, nameOf(data));
            const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // Tested before the folder case, since a link to a folder has the directory attribute
            // too and would be entered and copied as a real folder.
            if (isLinkEntry(data)) {
                // Symbolic links are copied as links; junctions are neither
                // followed nor copied.
                if (scope == NativeFileSystem::CopyScope::WholeContent && data.dwReserved0 == IO_REPARSE_TAG_SYMLINK)
                    copyFile(from, to, toPath, COPY_FILE_COPY_SYMLINK);
            } else if (folder) {
                copyFolder(from, fromPath, to, toPath, data.dwFileAttributes);
            } else if (scope == NativeFileSystem::CopyScope::WholeContent
                       && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0) {
                copyFile(from, to, toPath, 0);
            }
        });
    }

private:
    static void copyFile(const std::wstring& from, const std::wstring& to, const std::string& toPath, DWORD flags)
    {
        // An existing destination is replaced even when it is read-only or
        // hidden; an existing link there is removed, never written through.
        const DWORD existing = ::GetFileAttributesW(to.c_str());
        if (existing != INVALID_FILE_ATTRIBUTES) {
            if ((existing & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                // A link to a folder can only be removed as a folder and a link to a file only as
                // a file; either call removes the link and leaves its target alone.
                const BOOL removed = (existing & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ::RemoveDirectoryW(to.c_str())
                                                                                : ::DeleteFileW(to.c_str());
                if (!removed)
                    fail(CopyOperation, toPath, ::GetLastError());
            } else if ((existing & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                // A folder is not replaced by a file of the same name; the copy stops, and what
                // was copied before stays in place.
                failBecause(CopyOperation, toPath, Failure::Reason::Folder);
            } else if ((existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0
                       && !::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL)) {
                fail(CopyOperation, toPath, ::GetLastError());
            }
        }
        // Without COPY_FILE_FAIL_IF_EXISTS among the flags, a file already there is overwritten.
        if (!::CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr, flags))
            fail(CopyOperation, toPath, ::GetLastError());
    }

    void copyFolder(const std::wstring& from, const std::string& fromPath, const std::wstring& to,
                    const std::string& toPath, DWORD attributes)
    {
        // The destination may lie inside the source; it is not copied into itself.
        if (m_skip == identityOf(from))
            return;
        // A folder that already exists is merged into: its other entries stay and files of the
        // same name are replaced. Since statusOf reports links separately, a link standing in its
        // place is refused rather than written through.
        if (!::CreateDirectoryW(to.c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_ALREADY_EXISTS)
                fail(CopyOperation, toPath, error);
            if (statusOf(to).kind != NativeFileSystem::Kind::Folder)
                failBecause(CopyOperation, toPath, Failure::Reason::ExistsNotFolder);
        }
        copyContent(from, fromPath, to, toPath, NativeFileSystem::CopyScope::WholeContent);
        // Done after the content, with the attributes the enumeration read from the source folder.
        // For a folder that existed before, they replace its own.
        if (!::SetFileAttributesW(to.c_str(), settable(attributes)))
            fail(CopyOperation, toPath, ::GetLastError());
    }

    // Identity of the copy's top destination folder. Copying C:\a into C:\a\b meets "b" while
    // listing C:\a; the match ends the recursion that would otherwise keep copying its own output.
    FileIdentity m_skip;
};

// Empties the folder but leaves the folder itself to the caller. A subfolder is emptied by
// recursion before it is removed, because RemoveDirectoryW accepts only empty folders. The first
// failure throws, and entries removed until then stay removed.
void removeContent(const std::wstring& folder, const std::string& path, const std::function<void()>& entryRemoved)
{
    forEachEntry(RemoveOperation, path, folder, [&](const WIN32_FIND_DATAW& data) {
        const std::wstring entry = joinWide(folder, data.cFileName);
        const std::string entryPath = NativePath::join(path, nameOf(data));
        const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Windows refuses to delete read-only entries, so the bit is cleared first. The result is
        // not checked here: if the bit remains, the removal below fails and reports the entry.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 && !isLinkEntry(data))
            ::SetFileAttributesW(entry.c_str(), settable(data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY));
        if (isFolder && !isLinkEntry(data))
            removeContent(entry, entryPath, entryRemoved);
        // A link to a folder is removed as a folder, without entering it.
        const BOOL removed = isFolder ? ::RemoveDirectoryW(entry.c_str()) : ::DeleteFileW(entry.c_str());
        if (!removed)
            fail(RemoveOperation, entryPath, ::GetLastError());
        // Folders, and links to folders, are not reported: removing a subfolder that holds two
        // files calls entryRemoved twice, not three times. An empty function is allowed.
        if (!isFolder && entryRemoved)
            entryRemoved();
    });
}

} // namespace

// Since the method is noexcept, a Failure from the path checks becomes a result: a link among the
// parent folders gives SymbolicLink for the whole path, and a path that is not valid UTF-8 gives
// Missing with the conversion's error code.
NativeFileSystem::Status NativeFileSystem::status(const std::string& path) noexcept
{
    try {
        refuseLinksOnTheWay(Failure::Operation::Status, path);
        return statusOf(toWide(Failure::Operation::Status, path));
    } catch (const Failure& error) {
        if (error.reason() == Failure::Reason::SymbolicLink)
            return {Kind::SymbolicLink, 0};
        return {Kind::Missing, error.errorCode()};
    }
}

void NativeFileSystem::forEachName(const std::string& folder, const NameSink& file, const NameSink& subfolder)
{
    constexpr Failure::Operation operation = Failure::Operation::List;
    refuseLinksOnTheWay(operation, folder);
    forEachEntry(operation, folder, toWide(operation, folder), [&](const WIN32_FIND_DATAW& data) {
        // Links reach neither callback, whatever they point to. Devices are left out as well, and
        // either callback may be empty.
        if (isLinkEntry(data))
            return;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (subfolder)
                subfolder(nameOf(data));
        } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0) {
            if (file)
                file(nameOf(data));
        }
    });
}

std::uint32_t NativeFileSystem::readAttributes(const std::string& path, bool* readOnlyInStep)
{
    // Windows keeps read-only in one place.
    if (readOnlyInStep)
        *readOnlyInStep = true;
    constexpr Failure::Operation operation = Failure::Operation::ReadAttributes;
    // Throws for anything but a regular file, so a folder or a link never yields an attribute
    // word. The word returned is not limited to the bits that can be written back.
    const DWORD attributes = regularFileAttributes(operation, path, toWide(operation, path));
    // FILE_ATTRIBUTE_NORMAL stands alone for "no attribute set".
    return attributes == FILE_ATTRIBUTE_NORMAL ? 0u : static_cast<std::uint32_t>(attributes & ~FILE_ATTRIBUTE_NORMAL);
}

void NativeFileSystem::writeAttributes(const std::string& path, std::uint32_t attributes)
{
    constexpr Failure::Operation operation = Failure::Operation::ChangeAttributes;
    const std::wstring wide = toWide(operation, path);
    const DWORD current = regularFileAttributes(operation, path, wide);
    // Bits inside AttributeBits::All come from the argument and the others from the file as it is
    // now, so a caller cannot change a bit outside that mask. settable then drops what the system
    // manages itself, such as the compressed bit.
    const DWORD wanted = (current & ~static_cast<DWORD>(AttributeBits::All))
        | (static_cast<DWORD>(attributes) & static_cast<DWORD>(AttributeBits::All));
    if (!::SetFileAttributesW(wide.c_str(), settable(wanted)))
        fail(operation, path, ::GetLastError());
}

void NativeFileSystem::createFolder(const std::string& path)
{
    constexpr Failure::Operation operation = Failure::Operation::Create;
    refuseLinksOnTheWay(operation, path);
    // Creates only the last component: a missing parent is a failure, and so is a folder that
    // already exists.
    if (!::CreateDirectoryW(toWide(operation, path).c_str(), nullptr))
        fail(operation, path, ::GetLastError());
}

void NativeFileSystem::copyTree(const std::string& source, const std::string& destination, CopyScope scope,
                                CopyReport*, const std::function<void()>&, unsigned)
{
    const std::wstring from = toWide(CopyOperation, source);
    const std::wstring to = toWide(CopyOperation, destination);
    refuseLinksOnTheWay(CopyOperation, source);
    refuseLinksOnTheWay(CopyOperation, destination);
    // Both ends must be real folders. A link as the last component, which the walk over the
    // parents does not judge, has the kind SymbolicLink and is refused here; a missing destination
    // is not created.
    if (statusOf(from).kind != Kind::Folder)
        failBecause(CopyOperation, source, Failure::Reason::NotFolder);
    if (statusOf(to).kind != Kind::Folder)
        failBecause(CopyOperation, destination, Failure::Reason::NotFolder);
    // Compares identities rather than text, so "C:\Data" and "c:\data" are recognised as one
    // folder. The same identity then tells the copier which folder to skip.
    const FileIdentity destinationIdentity = identityOf(to);
    if (destinationIdentity == identityOf(from))
        failBecause(CopyOperation, destination, Failure::Reason::SameFolder);
    TreeCopier(destinationIdentity).copyContent(from, source, to, destination, scope);
}

std::optional<CopyReport::Special> NativeFileSystem::copiedWithoutSystem(const std::string&, const std::string&)
{
    // Every Windows volume keeps the system attribute on any file.
    return std::nullopt;
}

void NativeFileSystem::forgetCaches() noexcept
{
    // Every call goes by the whole path here: nothing is kept between them.
}

void NativeFileSystem::closeCachedFolders() noexcept
{
}

NativeFileSystem::Status NativeFileSystem::folderStatus(const std::string& path) noexcept
{
    return status(path);
}

std::size_t NativeFileSystem::makeRoomForOpenFiles(std::size_t count) noexcept
{
    // Handles are not numbered from one table that must grow, nor limited
    // by one.
    return count;
}

void NativeFileSystem::syncVolume(const std::string&)
{
    // Flushing a whole volume takes administrator rights on Windows; the
    // copy's files are written through CopyFileW and left to the system.
}

void NativeFileSystem::removeTree(const std::string& path, const std::function<void()>& entryRemoved)
{
    const std::wstring folder = toWide(RemoveOperation, path);
    refuseLinksOnTheWay(RemoveOperation, path);
    if (statusOf(folder).kind != Kind::Folder)
        failBecause(RemoveOperation, path, Failure::Reason::NotFolder);
    removeContent(folder, path, entryRemoved);
    // removeContent clears read-only on the entries inside but not on the top folder, so that is
    // done here, just before the folder is removed.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        ::SetFileAttributesW(folder.c_str(), settable(attributes & ~FILE_ATTRIBUTE_READONLY));
    if (!::RemoveDirectoryW(folder.c_str()))
        fail(RemoveOperation, path, ::GetLastError());
}

} // namespace nerika
