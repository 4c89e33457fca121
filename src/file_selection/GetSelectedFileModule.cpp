#include "file_selection/GetSelectedFileModule.h"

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

// One piece of a collection's walk: a folder to list (and, walking the tree,
// whose subfolders to walk), or a stretch of a large folder's files whose
// attributes are to be read.
struct ScanTask {
    std::optional<Folder> folder;
    bool walk = false;
    std::shared_ptr<const std::vector<File>> files;
    std::size_t first = 0;
    std::size_t end = 0;
};

// What a piece found: for a folder, its path and the files selected (the
// first stretch of a large folder comes after it); why its listing or a read
// failed, after the files selected before.
struct ScanOutput {
    std::optional<std::string> folder;
    std::vector<File> selected;
    std::exception_ptr error;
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

    const std::function<bool(const std::string&)> passesExtension = [&upperFilter](const std::string& name) {
        return TextCase::toUpper(GetExtension(name)) == upperFilter;
    };
    const auto select = [&](const std::vector<File>& files, std::size_t first, std::size_t end, ScanOutput& output) {
        for (std::size_t i = first; i < end; ++i) {
            if (filesEnded.load(std::memory_order_relaxed))
                return;
            try {
                if (readAttributes && !attributesSelected(files[i].Attributes(), FilterMask, ExactMatch))
                    continue;
            } catch (...) {
                output.error = std::current_exception();
                return;
            }
            output.selected.push_back(files[i]);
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
                std::vector<File> files = upperFilter.empty() ? folder.Files() : folder.Files(passesExtension);
                if (readAttributes && files.size() > 2 * ReadStretch) {
                    // The reads of a large folder are shared out too.
                    auto shared = std::make_shared<const std::vector<File>>(std::move(files));
                    for (std::size_t at = 0; at < shared->size(); at += ReadStretch)
                        then.push_back(ScanTask{std::nullopt, false, shared, at, std::min(shared->size(), at + ReadStretch)});
                } else if (readAttributes) {
                    select(files, 0, files.size(), output);
                } else {
                    output.selected = std::move(files);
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
                                                   [](const ScanOutput& output) { return output.selected.size(); });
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
        if (TargetFiles && fileSelected) {
            for (const File& file : output->selected) {
                ++FileCount;
                if (!fileSelected(file.Path())) {
                    executor.stop();
                    Failure = {};
                    return true;
                }
            }
        } else if (TargetFiles) {
            for (const File& file : output->selected) {
                writeEntry(*TargetFiles, FileCount, file.Path());
                ++FileCount;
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
