/*
 * Carries out file and folder operations by handing them to NativeFileSystem. Where a file or
 * folder is fetched, copied or deleted, the kind of the entry is checked first, and failWrongKind
 * turns a mismatch into a Failure that names the operation. Folders take that check through
 * existingFolder, which also gives the normalized path that the later steps use. The remaining
 * calls pass their arguments on without a check of their own.
 */
#include "platform/FileSystemService.h"

#include <system_error>

#include "platform/NativeFileSystem.h"
#include "platform/NativePath.h"
#include "platform/PathParts.h"

namespace nerika {

namespace {

using Kind = NativeFileSystem::Kind;

// Called once the kind is known to be wrong, and always throws. What was found decides the reason
// before what was wanted does: getfile on a folder reports Folder, while getfolder on a regular
// file reaches the default and reports `expected`, here NotFolder.
[[noreturn]] void failWrongKind(Failure::Operation operation, const std::string& path, NativeFileSystem::Status status,
                                Failure::Reason expected)
{
    switch (status.kind) {
    case Kind::Missing:
        // Only this case has a system error behind it, so the code and its message are passed on
        // instead of a fixed reason.
        throw Failure(path, operation, status.error, std::system_category().message(status.error));
    case Kind::SymbolicLink:
        throw Failure(path, operation, Failure::Reason::SymbolicLink);
    case Kind::Folder:
        throw Failure(path, operation, Failure::Reason::Folder);
    default:
        throw Failure(path, operation, expected);
    }
}

// The folder path in folder-list form, checked to be a real folder.
std::string existingFolder(Failure::Operation operation, const std::string& path)
{
    std::string folder = PathParts::normalizeFolder(path);
    const NativeFileSystem::Status status = NativeFileSystem::folderStatus(folder);
    // The failure names the normalized path, which may differ from the one the caller gave.
    if (status.kind != Kind::Folder)
        failWrongKind(operation, folder, status, Failure::Reason::NotFolder);
    return folder;
}

} // namespace

File FileSystemService::getfile(const std::string& path) const
{
    const NativeFileSystem::Status status = NativeFileSystem::status(path);
    if (status.kind != Kind::RegularFile)
        failWrongKind(Failure::Operation::GetFile, path, status, Failure::Reason::NotRegularFile);
    // The path is kept as it was given, unlike a folder's, which is normalized first.
    return File(path, PathParts::lastComponent(path));
}

Folder FileSystemService::getfolder(const std::string& path) const
{
    std::string folder = existingFolder(Failure::Operation::GetFolder, path);
    // The name must be taken before the next line moves the folder's path away.
    std::string name = PathParts::lastComponent(folder);
    return Folder(std::move(folder), std::move(name));
}

bool FileSystemService::fileexists(const std::string& path) const noexcept
{
    return NativeFileSystem::status(path).kind == Kind::RegularFile;
}

bool FileSystemService::folderexists(const std::string& path) const noexcept
{
    // Normalizing builds a string and can throw; without the catch, an exception leaving this
    // noexcept function would end the program.
    try {
        return NativeFileSystem::status(PathParts::normalizeFolder(path)).kind == Kind::Folder;
    } catch (...) {
        return false;
    }
}

void FileSystemService::createfolder(const std::string& path) const
{
    NativeFileSystem::createFolder(PathParts::normalizeFolder(path));
}

void FileSystemService::copyfolder(const std::string& source, const std::string& destination,
                                   CopyReport* report, const std::function<void()>& fileCopied,
                                   unsigned threads) const
{
    // "<folder><separator>*" (a root followed by "*", such as "/*"): every
    // folder directly in that folder, and none of its files.
    NativeFileSystem::CopyScope scope = NativeFileSystem::CopyScope::WholeContent;
    std::string sourceFolder = source;
    if (source.size() >= 2 && source.back() == '*' && source[source.size() - 2] == NativePath::Separator) {
        sourceFolder.pop_back();
        scope = NativeFileSystem::CopyScope::FoldersOnly;
    }
    sourceFolder = existingFolder(Failure::Operation::CopyFolder, sourceFolder);
    // Both ends are checked before copyTree starts, so a wrong destination fails with nothing
    // copied.
    const std::string destinationFolder = existingFolder(Failure::Operation::CopyFolder, destination);
    NativeFileSystem::copyTree(sourceFolder, destinationFolder, scope, report, fileCopied, threads);
}

void FileSystemService::deletefolder(const std::string& path, const std::function<void()>& entryRemoved) const
{
    const std::string folder = existingFolder(Failure::Operation::DeleteFolder, path);
    // The root test is made on the same normalized path that removeTree gets, and has to come
    // before it, as the removal takes everything inside.
    if (PathParts::isRoot(folder))
        throw Failure(folder, Failure::Operation::DeleteFolder, Failure::Reason::RootFolder);
    NativeFileSystem::removeTree(folder, entryRemoved);
}

void FileSystemService::syncvolume(const std::string& folder) const
{
    NativeFileSystem::syncVolume(folder);
}

std::optional<CopyReport::Special> FileSystemService::copiedwithoutsystem(const std::string& file,
                                                                         const std::string& destination) const
{
    return NativeFileSystem::copiedWithoutSystem(file, destination);
}

void FileSystemService::listfolder(const std::string& folder, std::vector<std::string>* files,
                                   std::vector<std::string>* folders) const
{
    NativeFileSystem::listFolder(folder, files, folders);
}

void FileSystemService::forEachFileName(const std::string& folder,
                                        const std::function<void(std::string_view name)>& each) const
{
    NativeFileSystem::forEachName(folder, each, {});
}

std::uint32_t FileSystemService::attributesof(const std::string& path, bool* readOnlyInStep) const
{
    return NativeFileSystem::readAttributes(path, readOnlyInStep);
}

void FileSystemService::forgetCaches() noexcept
{
    NativeFileSystem::forgetCaches();
}

FileSystemService::CachedFolderRelease::~CachedFolderRelease()
{
    // Being in the destructor, this also runs when a procedure is left by an exception.
    NativeFileSystem::closeCachedFolders();
}

std::size_t FileSystemService::makeRoomForOpenFiles(std::size_t count) noexcept
{
    return NativeFileSystem::makeRoomForOpenFiles(count);
}

} // namespace nerika
