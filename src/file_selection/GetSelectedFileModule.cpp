#include "file_selection/GetSelectedFileModule.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "file_selection/TextCase.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"
#include "platform/OrderedExecutor.h"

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

namespace {

// A large folder's attributes are read in stretches of this many files.
constexpr std::size_t ReadStretch = 256;
// The folders and files selected that the walk may hold before the tables
// take them, each folder and each file counting one.
constexpr std::size_t ScanAhead = 16384;

// A folder's files by name, packed as the system listed them (a million
// names cost their own bytes and little more), with their order by name;
// shared by the stretches that select from them.
struct FolderFiles {
    std::string folder;
    PathArray listed;
    std::vector<std::uint32_t> byName;

    std::size_t size() const noexcept { return byName.size(); }
    std::string_view name(std::size_t i) const noexcept { return listed[byName[i]]; }
};

// One piece of a collection's walk: a folder to list (and, walking the tree,
// whose subfolders to walk), or a stretch of a large folder's files to
// select, their attributes read when the filter asks for them.
struct ScanTask {
    std::optional<Folder> folder;
    bool walk = false;
    std::shared_ptr<const FolderFiles> files;
    std::size_t first = 0;
    std::size_t end = 0;
};

// What a piece found: for a folder, its path and the files selected, by
// their paths or, when the filter reads no attributes, as the folder's files
// by name (when their attributes are read, the first stretch of a large
// folder comes after it); why its listing or a read failed, after the files
// selected before.
struct ScanOutput {
    std::optional<std::string> folder;
    std::vector<std::string> selected;
    std::shared_ptr<const FolderFiles> selectedByName;
    std::exception_ptr error;

    std::size_t files() const noexcept { return selected.size() + (selectedByName ? selectedByName->size() : 0); }
};

} // namespace

bool GetSelectedFileModule::scan(const std::string& startFolder, PathArray* TargetFiles, PathArray& FolderList,
                                 const std::string& ExtensionFilter, std::int16_t FilterMask, bool includeSubfolders,
                                 bool ExactMatch)
{
    const FileSystemService fileSystem;
    // In partial mode a filter without bits selects every file, so the
    // attributes need not be read at all.
    const bool readAttributes = TargetFiles && FilterReadsAttributes(FilterMask, ExactMatch);
    const std::string upperFilter = TextCase::toUpper(ExtensionFilter);
    // Once the first failure in order is handed on, no later file is wanted:
    // only the walk goes on, so that the folder list is whole.
    std::atomic<bool> filesEnded{false};

    const auto select = [&](const FolderFiles& files, std::size_t first, std::size_t end, ScanOutput& output) {
        for (std::size_t i = first; i < end; ++i) {
            if (filesEnded.load(std::memory_order_relaxed))
                return;
            std::string path = NativePath::join(files.folder, files.name(i));
            try {
                if (readAttributes && !attributesSelected(fileSystem.attributesof(path), FilterMask, ExactMatch))
                    continue;
            } catch (...) {
                output.error = std::current_exception();
                return;
            }
            output.selected.push_back(std::move(path));
        }
    };
    const auto run = [&](ScanTask& task, ScanOutput& output, std::vector<ScanTask>& then) {
        if (task.files) {
            select(*task.files, task.first, task.end, output);
            return true;
        }
        const Folder& folder = *task.folder;
        output.folder = folder.Path();
        try {
            if (TargetFiles && !filesEnded.load(std::memory_order_relaxed)) {
                auto files = std::make_shared<FolderFiles>();
                files->folder = folder.Path();
                fileSystem.forEachFileName(folder.Path(), [&](std::string_view name) {
                    if (upperFilter.empty() || TextCase::toUpper(GetExtension(std::string(name))) == upperFilter)
                        files->listed.push_back(name);
                });
                if (files->listed.size() >= std::numeric_limits<std::uint32_t>::max())
                    throw std::length_error("the folder " + folder.Path() + " holds too many files");
                files->byName.resize(files->listed.size());
                for (std::size_t i = 0; i < files->byName.size(); ++i)
                    files->byName[i] = static_cast<std::uint32_t>(i);
                // By name, in byte order.
                std::sort(files->byName.begin(), files->byName.end(),
                          [&listed = files->listed](std::uint32_t a, std::uint32_t b) { return listed[a] < listed[b]; });
                // Files are held by name until the tables take them, so that
                // a large folder's paths are not all made at once. A large
                // folder's attributes are read a stretch at a time, on every
                // worker.
                const std::size_t count = files->size();
                if (!readAttributes) {
                    output.selectedByName = std::move(files);
                } else if (count > 2 * ReadStretch) {
                    const std::shared_ptr<const FolderFiles> shared = std::move(files);
                    for (std::size_t at = 0; at < count; at += ReadStretch)
                        then.push_back(ScanTask{std::nullopt, false, shared, at, std::min(count, at + ReadStretch)});
                } else {
                    select(*files, 0, count, output);
                }
            }
            if (task.walk) {
                for (Folder& subfolder : folder.subfolders())
                    then.push_back(ScanTask{std::move(subfolder), true, nullptr, 0, 0});
            }
        } catch (...) {
            // A folder that cannot be listed cuts off its own subtree only.
            output.error = std::current_exception();
        }
        return true;
    };

    // The workers run ahead by many folders (a folder's listing is short
    // work) but by few files selected, which the outputs hold until the
    // tables take them.
    OrderedExecutor<ScanTask, ScanOutput> executor(attributeReaders, run, ScanAhead, false,
                                                   [](const ScanOutput& output) { return output.files(); });
    executor.add(ScanTask{fileSystem.getfolder(startFolder), includeSubfolders, nullptr, 0, 0});
    bool first = true;
    bool failed = false;
    while (ScanOutput* output = executor.next()) {
        if (output->folder && !first) {
            ++FolderCount;
            writeEntry(FolderList, FolderCount, *output->folder);
        }
        if (failed)
            continue;
        if (TargetFiles) {
            // Each file selected, in order; false once the caller wants no more.
            const auto take = [&](std::string_view path) {
                if (!fileSelected) {
                    writeEntry(*TargetFiles, FileCount, path);
                    ++FileCount;
                    return true;
                }
                ++FileCount;
                return fileSelected(path);
            };
            bool more = true;
            for (std::size_t i = 0; more && i < output->selected.size(); ++i)
                more = take(output->selected[i]);
            if (const FolderFiles* byName = output->selectedByName.get()) {
                std::string path;
                for (std::size_t i = 0; more && i < byName->size(); ++i) {
                    NativePath::joinInto(path, byName->folder, byName->name(i));
                    more = take(path);
                }
            }
            if (!more) {
                executor.stop();
                Failure = {};
                return true;
            }
        }
        if (output->error && (TargetFiles || first)) {
            try {
                std::rethrow_exception(output->error);
            } catch (const std::exception& error) {
                Failure = Failure::of(error);
            }
            failed = true;
            filesEnded.store(true, std::memory_order_relaxed);
        }
        first = false;
    }
    if (!failed)
        Failure = {};
    return !failed;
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
    FileCount = 0;
    FolderCount = 0;
    try {
        writeEntry(FolderList, 0, startFolder);
        // The folders are listed and the attributes read on worker threads;
        // the tables are written in the order of a walk in one thread
        // (folder by folder in pre-order, within a folder in name order),
        // and the first failure in that order, a listing or a read, ends the
        // files with what came before it, while the folder list is walked
        // to its end.
        return scan(startFolder, &TargetFiles, FolderList, ExtensionFilter, FilterMask, includeSubfolders, ExactMatch);
    } catch (const std::exception& error) {
        Failure = Failure::of(error);
        return false;
    }
}

bool GetSelectedFileModule::CollectSubFolders(std::string folder, PathArray& FolderList)
{
    try {
        // A level below the first that cannot be read does not fail the walk.
        return scan(folder, nullptr, FolderList, {}, 0, true, false);
    } catch (const std::exception& error) {
        Failure = Failure::of(error);
        return false;
    }
}

std::string GetSelectedFileModule::GetExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    return name.substr(dot + 1);
}

} // namespace nerika
