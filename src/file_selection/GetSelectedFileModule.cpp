#include "file_selection/GetSelectedFileModule.h"

#include <exception>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "file_selection/ParallelFolderScan.h"
#include "platform/WorkerThreads.h"
#include "file_selection/TextCase.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"

namespace nerika {

namespace {

// Writes entry `index` of a table, growing the table when the entry lies
// past its end. Entries are written from 0 upwards, so a table never gets a
// hole; the counters are 32-bit, which is the one limit left.
void writeEntry(PathArray& table, std::int32_t index, std::string_view path)
{
    if (index < 0 || index == std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("path table index " + std::to_string(index) + " is out of range");
    table.set(static_cast<std::size_t>(index), path);
}

// Whether a file with attribute word `attributes` passes the attribute filter.
bool attributesSelected(std::uint32_t attributes, std::int16_t filterMask, bool exactMatch)
{
    const auto mask = static_cast<std::uint32_t>(static_cast<std::uint16_t>(filterMask));
    if (mask == 0)
        return !exactMatch || attributes == 0;
    if (exactMatch)
        return (attributes & AttributeBits::All) == (mask & AttributeBits::All);
    return (attributes & mask & AttributeBits::All) != 0;
}

} // namespace

bool GetSelectedFileModule::FilePasses(const std::string& name, std::uint32_t attributes,
                                       const std::string& ExtensionFilter, std::int16_t FilterMask, bool ExactMatch)
{
    if (!ExtensionFilter.empty() && TextCase::toUpper(GetExtension(name)) != TextCase::toUpper(ExtensionFilter))
        return false;
    return !FilterReadsAttributes(FilterMask, ExactMatch) || attributesSelected(attributes, FilterMask, ExactMatch);
}

bool GetSelectedFileModule::CollectSelectedFiles(const std::string& startFolder,
                                                 PathArray& TargetFiles,
                                                 PathArray& FolderList,
                                                 const std::string& ExtensionFilter,
                                                 std::int16_t FilterMask,
                                                 bool includeSubfolders,
                                                 bool ExactMatch)
{
    Failure = {};
    // Each collection meets the tree as it is now: nothing that earlier walks
    // kept of it is trusted.
    FileSystemService::forgetCaches();
    // Nor does the window keep a folder of it open once the list is made.
    const FileSystemService::CachedFolderRelease release;
    try {
        const FileSystemService fileSystem;
        FileCount = 0;
        FolderCount = 0;

        writeEntry(FolderList, 0, startFolder);

        if (includeSubfolders && !CollectSubFolders(startFolder, FolderList))
            return false;

        // In partial mode a filter without bits selects every file, so the
        // attributes need not be read at all.
        const bool readAttributes = ExactMatch || FilterMask != 0;
        const bool filterByExtension = !ExtensionFilter.empty();
        const std::string upperFilter = filterByExtension ? TextCase::toUpper(ExtensionFilter) : std::string();

        const auto passesExtension = [&](const std::string& name) {
            return !filterByExtension || TextCase::toUpper(GetExtension(name)) == upperFilter;
        };
        const unsigned readers = attributeReaders == 0 ? WorkerThreads::ofMachine() : attributeReaders;

        const std::int32_t lastFolder = FolderCount;
        // Each path is put together here and copied into the table.
        std::string path;
        if (!readAttributes || readers <= 1) {
            for (std::int32_t i = 0; i <= lastFolder; ++i) {
                const std::string_view folderPath = FolderList[static_cast<std::size_t>(i)];
                const Folder folder = fileSystem.getfolder(std::string(folderPath));
                for (const File& file : folder.Files()) {
                    const std::string& name = file.Name();
                    if (!passesExtension(name))
                        continue;
                    if (readAttributes && !attributesSelected(file.Attributes(), FilterMask, ExactMatch))
                        continue;
                    NativePath::joinInto(path, folderPath, name);
                    writeEntry(TargetFiles, FileCount, path);
                    ++FileCount;
                }
            }
            Failure = {};
            return true;
        }

        // The same scan on worker threads, listing folders and reading
        // attributes at once; each selected file is stored in the order of
        // the scan above, and the first failure in that order, a listing or
        // a read, ends the collection with what came before it.
        ParallelFolderScan scan(readers, lastFolder, [&](std::int32_t i) {
            std::vector<File> files = fileSystem.getfolder(FolderList.string(static_cast<std::size_t>(i))).Files();
            std::erase_if(files, [&](const File& file) { return !passesExtension(file.Name()); });
            return files;
        });
        while (const ParallelFolderScan::Entry* entry = scan.next()) {
            if (entry->error)
                std::rethrow_exception(entry->error);
            if (!attributesSelected(entry->attributes, FilterMask, ExactMatch))
                continue;
            NativePath::joinInto(path, FolderList[static_cast<std::size_t>(entry->folder)], entry->file->Name());
            writeEntry(TargetFiles, FileCount, path);
            ++FileCount;
        }
        Failure = {};
        return true;
    } catch (const std::exception& error) {
        Failure = Failure::of(error);
        return false;
    }
}

// A pre-order walk. Each level of the tree works as a call of its own would:
// it opens its folder, lists its subfolders once and holds that list until
// its subtree is done; a failure ends that level only, and the level above
// goes on with its next subfolder. The levels live on an explicit stack
// rather than the call stack, so that a very deep tree cannot overflow it.
bool GetSelectedFileModule::CollectSubFolders(std::string folder, PathArray& FolderList)
{
    struct Level {
        std::string path;
        std::vector<Folder> subfolders;
        std::size_t next = 0;
    };
    std::vector<Level> levels;

    // Opens one level; false (with the reason kept) when the folder or its
    // subfolders cannot be read.
    const auto enter = [this, &levels](std::string path) {
        try {
            const FileSystemService fileSystem;
            const Folder opened = fileSystem.getfolder(path);
            std::vector<Folder> subfolders = opened.subfolders();
            levels.push_back(Level{std::move(path), std::move(subfolders), 0});
            return true;
        } catch (const std::exception& error) {
            Failure = Failure::of(error);
            return false;
        }
    };

    if (!enter(std::move(folder)))
        return false;

    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.subfolders.size()) {
            levels.pop_back();
            continue;
        }
        const Folder& subfolder = level.subfolders[level.next++];
        std::string path;
        try {
            ++FolderCount;
            path = NativePath::join(level.path, subfolder.Name());
            writeEntry(FolderList, FolderCount, path);
        } catch (const std::exception& error) {
            // This level fails; only the level that started the walk reports it.
            Failure = Failure::of(error);
            levels.pop_back();
            if (levels.empty())
                return false;
            continue;
        }
        enter(std::move(path));
    }
    // A level below the first that could not be read does not fail the walk.
    Failure = {};
    return true;
}

std::string GetSelectedFileModule::GetExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    return name.substr(dot + 1);
}

} // namespace nerika
