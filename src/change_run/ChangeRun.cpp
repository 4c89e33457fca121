#include "change_run/ChangeRun.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <utility>

#include "attribute_change/FileAttributesChangeModule.h"
#include "file_selection/GetSelectedFileModule.h"
#include "change_run/ChangeRunHost.h"
#include "change_run/GetFolderName.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"

namespace nerika {

namespace {

namespace fs = std::filesystem;

// Any condition that ends the run through its failure message.
class RunFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

fs::path toFsPath(const std::string& native)
{
#ifdef _WIN32
    return fs::path(std::u8string(native.begin(), native.end()));
#else
    return fs::path(native);
#endif
}

// The real path: links and ".." resolved as far as the path exists, the rest
// (a destination that is still to be made) normalised as text.
fs::path realPath(const std::string& native)
{
    return fs::weakly_canonical(fs::absolute(toFsPath(native)));
}

// True when `inner` is `outer` or lies somewhere below it.
bool liesWithin(const fs::path& inner, const fs::path& outer)
{
    auto innerIt = inner.begin();
    for (auto outerIt = outer.begin(); outerIt != outer.end(); ++outerIt, ++innerIt) {
        if (outerIt->empty())
            continue; // a trailing separator
        if (innerIt == inner.end() || *innerIt != *outerIt)
            return false;
    }
    return true;
}

// A copy whose destination is the source, lies inside it or holds it would
// copy into itself (or change the originals in place).
void refuseCopyIntoItself(const std::string& currentFolder, const std::string& DestinationFolder)
{
    const fs::path source = realPath(currentFolder);
    const fs::path destination = realPath(DestinationFolder);
    if (liesWithin(destination, source) || liesWithin(source, destination))
        throw RunFailure("the copy destination overlaps the current folder");
}

// Sets `tail` to the part of the target that follows the current folder,
// starting with a separator; false when the target does not lie in it.
bool relativeTail(const std::string& target, const std::string& currentFolder, std::string& tail)
{
    const bool root = NativePath::endsWithSeparator(currentFolder);
    const std::string::size_type keepFrom = root ? currentFolder.size() - 1 : currentFolder.size();
    if (target.size() <= currentFolder.size() || target.compare(0, currentFolder.size(), currentFolder) != 0
        || target[keepFrom] != NativePath::Separator)
        return false;
    tail.assign(target, keepFrom, std::string::npos);
    return true;
}

} // namespace

ChangeRun::ChangeRun(ChangeRunHost& host, PathArray& TargetFiles, PathArray& FolderList,
                     GetSelectedFileModule& collector)
    : m_host(host)
    , m_targetFiles(TargetFiles)
    , m_folderList(FolderList)
    , m_collector(collector)
{
}

ChangeRunResult ChangeRun::run(const ChangeRunOptions& options)
{
    const FileSystemService fileSystem;
    ChangeRunResult result;
    bool DestinationCreated = true;

    try {
        result.masks = AttributeMasks::fromSwitches(options.attributeSwitches);
        m_host.setPointer(ChangeRunHost::Pointer::Hourglass);

        if (!buildTargets(options) && options.stopWhenCollectionFails) {
            m_host.setPointer(ChangeRunHost::Pointer::Arrow);
            m_host.showMessage(ChangeRunMessage::CollectionFailed);
            result.outcome = ChangeRunOutcome::CollectionFailed;
            return result;
        }

        if (options.copyMode) {
            if (options.destinationText.empty()) {
                m_host.setPointer(ChangeRunHost::Pointer::Arrow);
                m_host.showMessage(ChangeRunMessage::MissingDestination);
                result.outcome = ChangeRunOutcome::MissingDestination;
                return result;
            }
            const std::string folderName = GetFolderName(options.currentFolder);
            if (folderName.empty() || folderName == "." || folderName == "..")
                throw RunFailure("the current folder has no name to give the copy");
            // The separator goes in whatever the destination text ends with.
            result.DestinationFolder = options.destinationText + NativePath::Separator + folderName;
            refuseCopyIntoItself(options.currentFolder, result.DestinationFolder);
            requireTargetsInside(options.currentFolder);

            if (!fileSystem.folderexists(result.DestinationFolder))
                fileSystem.createfolder(result.DestinationFolder);
            else
                DestinationCreated = false;

            if (NativePath::endsWithSeparator(options.currentFolder))
                fileSystem.copyfolder(options.currentFolder + "*", result.DestinationFolder);
            else
                fileSystem.copyfolder(options.currentFolder, result.DestinationFolder);

            moveTargetsOntoCopy(options.currentFolder, result.DestinationFolder);
        }

        m_host.setPointer(ChangeRunHost::Pointer::Arrow);

        result.count = countTargets();
        if (result.count == 0) {
            m_host.showMessage(ChangeRunMessage::NoTarget);
            result.outcome = ChangeRunOutcome::NoTarget;
        } else {
            const std::span<const std::string> listed(m_targetFiles.data(), static_cast<std::size_t>(result.count));
            // The count as the number-to-text conversion writes it: a blank where a sign would stand.
            std::string countCaption(1, ' ');
            countCaption += std::to_string(result.count);
            const bool DialogCancelled = m_host.confirmTargets(listed, countCaption);
            if (!DialogCancelled) {
                m_host.setProgressVisible(true);
                m_host.setProgressMaximum(result.count);
                m_host.setProgressValue(0);
                for (int n = 0; n < result.count; ++n) {
                    m_host.setProgressValue(n);
                    const std::string& target = m_targetFiles[static_cast<std::size_t>(n)];
                    std::string failureReason;
                    const bool changed = ChangeFileAttributes(target, result.masks.OnMask, result.masks.OffMask,
                                                              options.KeepOriginal, failureReason);
                    m_host.targetChanged(target, changed, failureReason);
                }
                m_host.setProgressVisible(false);
                result.outcome = ChangeRunOutcome::Changed;
                return result;
            }
            m_host.showMessage(ChangeRunMessage::Cancelled);
            result.outcome = ChangeRunOutcome::Cancelled;
        }

        // No target, or cancelled: take back a copy that this run made.
        if (options.copyMode) {
            if (DestinationCreated)
                fileSystem.deletefolder(result.DestinationFolder);
            else
                m_host.showMessage(ChangeRunMessage::CopyKept);
        }
        return result;
    } catch (const std::exception&) {
        return fail(std::move(result));
    }
}

ChangeRunResult ChangeRun::fail(ChangeRunResult result)
{
    m_host.setProgressVisible(false);
    m_host.setPointer(ChangeRunHost::Pointer::Arrow);
    m_host.showMessage(ChangeRunMessage::Failure);
    result.outcome = ChangeRunOutcome::Failed;
    return result;
}

bool ChangeRun::buildTargets(const ChangeRunOptions& options)
{
    clearPathArray(m_targetFiles);
    clearPathArray(m_folderList);
    if (options.wholeTree) {
        // A collector that fails leaves what it found in place.
        return m_collector.CollectSelectedFiles(options.currentFolder, m_targetFiles, m_folderList,
                                                options.ExtensionFilter, options.FilterMask,
                                                options.IncludeSubfolders, options.ExactMatch);
    }
    m_targetFiles.assign(options.selectedPaths.begin(), options.selectedPaths.end());
    return true;
}

int ChangeRun::countTargets() const
{
    const auto end = std::find_if(m_targetFiles.begin(), m_targetFiles.end(),
                                  [](const std::string& entry) { return entry.empty(); });
    return static_cast<int>(end - m_targetFiles.begin());
}

void ChangeRun::requireTargetsInside(const std::string& currentFolder) const
{
    // Only a target inside the current folder has a copy; anything else would
    // be changed in place, so the run stops before it makes or copies anything.
    std::string tail;
    for (const std::string& target : m_targetFiles) {
        if (target.empty())
            break;
        if (!relativeTail(target, currentFolder, tail))
            throw RunFailure("a target lies outside the copied folder");
    }
}

void ChangeRun::moveTargetsOntoCopy(const std::string& currentFolder, const std::string& DestinationFolder)
{
    std::string tail;
    for (std::string& target : m_targetFiles) {
        if (target.empty())
            break;
        if (!relativeTail(target, currentFolder, tail))
            throw RunFailure("a target lies outside the copied folder");
        target = DestinationFolder + tail;
    }
}

} // namespace nerika
