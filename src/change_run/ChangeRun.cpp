#include "change_run/ChangeRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <system_error>
#include <thread>
#include <string_view>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "file_selection/GetSelectedFileModule.h"
#include "change_run/ChangePool.h"
#include "change_run/ChangeRunHost.h"
#include "change_run/GetFolderName.h"
#include "file_selection/PathArrayView.h"
#include "platform/NativeFileSystem.h"
#include "platform/FileSystemService.h"
#include "platform/Interruption.h"
#include "platform/KeptFiles.h"
#include "platform/NativeFileSystem.h"
#include "platform/NativePath.h"

namespace nerika {

namespace {

namespace fs = std::filesystem;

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
void refuseCopyIntoItself(const std::string& folder, const std::string& DestinationFolder)
{
    const fs::path source = realPath(folder);
    const fs::path destination = realPath(DestinationFolder);
    if (liesWithin(destination, source))
        throw Failure(DestinationFolder, Failure::Operation::CopyInto, Failure::Reason::DestinationInsideSource);
    if (liesWithin(source, destination))
        throw Failure(DestinationFolder, Failure::Operation::CopyInto, Failure::Reason::DestinationHoldsSource);
}

// Sets `tail` to the part of the target that follows the current folder,
// starting with a separator; false when the target does not lie in it.
bool relativeTail(std::string_view target, const std::string& currentFolder, std::string& tail)
{
    const bool root = NativePath::endsWithSeparator(currentFolder);
    const std::string::size_type keepFrom = root ? currentFolder.size() - 1 : currentFolder.size();
    if (target.size() <= currentFolder.size() || target.compare(0, currentFolder.size(), currentFolder) != 0
        || target[keepFrom] != NativePath::Separator)
        return false;
    tail.assign(target, keepFrom, std::string::npos);
    return true;
}

// Ends the run when it has been asked to stop.
void stopWhenInterrupted(const ChangeRunRequest& request, ChangeRunResult& result)
{
    const int signal = request.interruption ? request.interruption->load(std::memory_order_acquire) : 0;
    if (signal == 0)
        return;
    result.interruptedBy = signal;
    throw Failure({}, Failure::Operation::Interrupt, Failure::Reason::Signal, Interruption::name(signal));
}

// Runs `work` on a thread of its own while this thread shows its count on
// the bar: a removal is all waiting on the file system, and one entry can
// take a second or more on a busy or distant volume, time in which this
// thread (the window's) keeps handling its events. `work` is handed what it
// calls after each entry; it must not reach the host itself. What it throws
// comes out here. Without a thread to spare the work runs here, counting as
// it goes.
void countedAside(ChangeRunHost& host, int total,
                  const std::function<void(const std::function<void()>& entryDone)>& work)
{
    std::atomic<int> done{0};
    const auto entryDone = [&done] { done.fetch_add(1, std::memory_order_relaxed); };
    std::packaged_task<void()> task([&] { work(entryDone); });
    std::future<void> finished = task.get_future();
    std::thread worker;
    try {
        worker = std::thread(std::move(task));
    } catch (const std::system_error&) {
        work([&] { host.setProgressValue(std::min(++done, total)); });
        return;
    }
    // Told even when the count stands still, so that the window goes on
    // handling its events.
    while (finished.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready)
        host.setProgressValue(std::min(done.load(std::memory_order_relaxed), total));
    worker.join();
    host.setProgressValue(std::min(done.load(std::memory_order_relaxed), total));
    finished.get();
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

namespace {

// The regular files that a copy of `folder` copies (of its folders only,
// for a root); what cannot be listed counts as nothing (the copy says why).
int filesToCopy(const std::string& folder, bool foldersOnly)
{
    int count = 0;
    std::vector<std::string> pending{folder};
    bool top = true;
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        std::vector<std::string> files;
        std::vector<std::string> folders;
        try {
            FileSystemService().listfolder(current, &files, &folders);
        } catch (const std::exception&) {
            continue;
        }
        if (!(top && foldersOnly))
            count += static_cast<int>(files.size());
        top = false;
        for (const std::string& name : folders)
            pending.push_back(NativePath::join(current, name));
    }
    return count;
}

} // namespace

ChangeRun::~ChangeRun() = default;

struct ChangeRun::RunState {
    explicit RunState(const ChangeRunRequest& asked)
        : request(asked)
    {
    }

    const ChangeRunRequest& request;
    const FileSystemService fileSystem{};
    ChangeRunResult result;
    // True from the start of the run; false when the destination folder
    // already existed.
    bool DestinationCreated = true;
    // Whether this run made the destination, and no file has been changed yet.
    bool madeDestinationUnchanged = false;
};

ChangeRunResult ChangeRun::run(const ChangeRunRequest& request)
{
    // However the run ends, it leaves no folder of the tree open behind it.
    const FileSystemService::CachedFolderRelease release;
    RunState state(request);
    try {
        // Copy mode without a destination says so before anything is
        // collected: a whole tree (from a root, the whole machine) would be
        // walked for nothing.
        if (request.copyDestination && request.copyDestination->empty())
            return stop(std::move(state.result), ChangeRunOutcome::MissingDestination,
                        ChangeRunMessage::Kind::MissingDestination);
        // What a failed collection found is not the list that was asked for:
        // nothing is listed, copied or changed then.
        if (!collect(state)) {
            state.result.reason = m_collector.Failure;
            return stop(std::move(state.result), ChangeRunOutcome::CollectionFailed,
                        ChangeRunMessage::Kind::CollectionFailed);
        }
        if (request.copyDestination)
            prepareCopy(state);
        if (confirm(state))
            change(state);
        settle(state);
        return std::move(state.result);
    } catch (const std::exception& error) {
        state.result.reason = Failure::of(error);
    }
    return settleAfterFailure(state);
}

bool ChangeRun::collect(RunState& state)
{
    m_host.setPointer(ChangeRunHost::Pointer::Hourglass);
    // The tree may have changed since the last run.
    FileSystemService::forgetCaches();
    return buildTargets(state.request);
}

void ChangeRun::prepareCopy(RunState& state)
{
    const ChangeRunRequest& request = state.request;
    ChangeRunResult& result = state.result;
    const std::string folderName = GetFolderName(request.folder);
    if (folderName.empty() || folderName == "." || folderName == "..")
        throw Failure(request.folder, Failure::Operation::NameCopy, Failure::Reason::NoOwnName);
    // The separator goes in whatever the destination text ends with.
    result.DestinationFolder = *request.copyDestination + NativePath::Separator + folderName;
    refuseCopyIntoItself(request.folder, result.DestinationFolder);
    requireTargetsInside(request.folder);

    const bool root = NativePath::endsWithSeparator(request.folder);
    stopWhenInterrupted(request, result);
    if (!state.fileSystem.folderexists(result.DestinationFolder)) {
        state.fileSystem.createfolder(result.DestinationFolder);
        state.madeDestinationUnchanged = true;
    } else {
        state.DestinationCreated = false;
        putBackWhatAnInterruptedRunKept(result);
        // What the copy would replace there is moved aside until the
        // run's end says whether it goes or comes back.
        m_kept = std::make_unique<KeptFiles>(result.DestinationFolder);
        m_kept->keepWhatACopyReplaces(request.folder, root ? NativeFileSystem::CopyScope::FoldersOnly
                                                           : NativeFileSystem::CopyScope::WholeContent);
        result.keptAside = m_kept->size();
    }
    copyFolder(state, root);
    stopWhenInterrupted(request, result);
    moveTargetsOntoCopy(request.folder, result.DestinationFolder);
}

void ChangeRun::copyFolder(RunState& state, bool root)
{
    const ChangeRunRequest& request = state.request;
    ChangeRunResult& result = state.result;
    // The bar shows the copy too: files copied of files to copy.
    const int toCopy = filesToCopy(request.folder, root);
    int copied = 0;
    m_host.beginPhase(ChangeRunHost::Phase::Copy, toCopy);
    m_host.freezeInput(true);
    m_host.setProgressValue(0);
    const auto fileCopied = [this, &copied, toCopy, &request, &result] {
        m_host.setProgressValue(std::min(++copied, toCopy));
        // A signal ends the copy here (the files in hand are finished).
        stopWhenInterrupted(request, result);
    };
    CopyReport copyReport;
    state.fileSystem.copyfolder(root ? request.folder + "*" : request.folder, result.DestinationFolder, &copyReport,
                                fileCopied, request.changeThreads);
    m_filesCopied = copied;
    result.leftOutOfCopy = std::move(copyReport.leftOut);
    result.copiedWithoutSystem = std::move(copyReport.withoutSystem);
    // What is reported copied is on the disk before the question, and so
    // before anything that the copy replaced is removed: a write that the
    // volume could not keep fails the run here, and the kept files go back.
    state.fileSystem.syncvolume(result.DestinationFolder);
    m_host.endPhase();
    m_host.freezeInput(false);
}

bool ChangeRun::confirm(RunState& state)
{
    ChangeRunResult& result = state.result;
    m_host.setPointer(ChangeRunHost::Pointer::Arrow);
    result.count = countTargets();
    if (result.count == 0) {
        m_host.showMessage(ChangeRunMessage::Kind::NoTarget, {});
        result.outcome = ChangeRunOutcome::NoTarget;
        return false;
    }
    const PathArrayView listed(m_targetFiles, static_cast<std::size_t>(result.count));
    // The count as the number-to-text conversion writes it: a blank where a sign would stand.
    std::string countCaption(1, ' ');
    countCaption += std::to_string(result.count);
    const ChangeRunHost::Answer answer = m_host.confirmTargets(listed, countCaption);
    // A signal at the question ends the run, whatever the answer.
    stopWhenInterrupted(state.request, result);
    if (answer == ChangeRunHost::Answer::Ok)
        return true;
    m_host.showMessage(ChangeRunMessage::Kind::Cancelled, {});
    result.outcome = ChangeRunOutcome::Cancelled;
    return false;
}

void ChangeRun::change(RunState& state)
{
    const ChangeRunRequest& request = state.request;
    ChangeRunResult& result = state.result;
    const PathArrayView listed(m_targetFiles, static_cast<std::size_t>(result.count));
    // Whatever was swapped in the tree while the list waited for the answer
    // is met by fresh walks, and refused where it is a link or no folder.
    FileSystemService::forgetCaches();
    m_host.beginPhase(ChangeRunHost::Phase::Change, result.count);
    // The input stays frozen until the run is settled.
    m_host.freezeInput(true);
    m_host.setProgressValue(0);
    // The files are changed on worker threads; every host call stays on this
    // thread, file after file in the list's order.
    state.madeDestinationUnchanged = false;
    ChangePool pool(listed, request.change, request.changeThreads, request.recorder);
    bool stopping = false;
    for (int n = 0; n < result.count; ++n) {
        if (!stopping && request.interruption && request.interruption->load(std::memory_order_acquire) != 0) {
            // The files in hand are finished and reported; no further file is begun.
            pool.stop();
            stopping = true;
        }
        m_host.setProgressValue(n);
        const ChangePool::Outcome& outcome = pool.outcome(static_cast<std::size_t>(n));
        if (stopping && !outcome.changed && outcome.failure.empty())
            continue;
        const std::string path = listed.string(static_cast<std::size_t>(n));
        if (outcome.changed && !outcome.written)
            m_host.targetAlreadyAsAsked(path);
        m_host.targetChanged(path, outcome.changed, outcome.failure);
    }
    m_host.endPhase();
    stopWhenInterrupted(request, result);
    result.outcome = ChangeRunOutcome::Changed;
}

void ChangeRun::settle(RunState& state)
{
    ChangeRunResult& result = state.result;
    if (result.outcome == ChangeRunOutcome::Changed) {
        // The input is still frozen from the change.
        settleKeptFiles(result, false);
        m_host.freezeInput(false);
        return;
    }
    // No target, or cancelled: take back a copy that this run made, and
    // what it replaced in a folder that was there.
    m_host.freezeInput(true);
    try {
        settleKeptFiles(result, true);
        if (state.request.copyDestination && state.DestinationCreated)
            removeCopy(state);
    } catch (...) {
        m_host.freezeInput(false);
        throw;
    }
    m_host.freezeInput(false);
    if (state.request.copyDestination && !state.DestinationCreated)
        m_host.showMessage(ChangeRunMessage::Kind::CopyKept, {});
}

void ChangeRun::removeCopy(RunState& state)
{
    // The bar counts the files that go, of the files that the copy wrote.
    const int total = m_filesCopied;
    m_host.beginPhase(ChangeRunHost::Phase::RemoveCopy, total);
    try {
        countedAside(m_host, total, [&state](const std::function<void()>& entryDone) {
            state.fileSystem.deletefolder(state.result.DestinationFolder, entryDone);
        });
    } catch (...) {
        m_host.endPhase();
        throw;
    }
    m_host.endPhase();
}

ChangeRunResult ChangeRun::settleAfterFailure(RunState& state)
{
    ChangeRunResult& result = state.result;
    m_host.endPhase();
    m_host.freezeInput(true);
    settleKeptFiles(result, true);
    bool copyKept = false;
    if (result.interruptedBy != 0 && state.madeDestinationUnchanged) {
        // Interrupted before any file was changed: the copy that this run
        // made goes, as when the change is not confirmed.
        try {
            removeCopy(state);
        } catch (const std::exception&) {
            copyKept = true;
        }
    } else if (result.interruptedBy != 0 && state.request.copyDestination && !state.DestinationCreated) {
        copyKept = true;
    }
    m_host.freezeInput(false);
    if (copyKept)
        m_host.showMessage(ChangeRunMessage::Kind::CopyKept, {});
    return stop(std::move(result), ChangeRunOutcome::Failed, ChangeRunMessage::Kind::Failure);
}

void ChangeRun::putBackWhatAnInterruptedRunKept(ChangeRunResult& result)
{
    std::vector<Failure> problems;
    const std::size_t putBack = KeptFiles::putBackLeftBehind(result.DestinationFolder, problems);
    if (putBack == 0 && problems.empty())
        return;
    m_host.showMessage(ChangeRunMessage::Kind::KeptFilesPutBack,
                       Failure(result.DestinationFolder, Failure::Operation::PutBackKept, Failure::Reason::KeptFileCount,
                               std::to_string(putBack)));
    for (Failure& problem : problems) {
        m_host.keptFileLeft(problem.keptAt(), problem);
        result.keptLeft.push_back(std::move(problem));
    }
}

void ChangeRun::settleKeptFiles(ChangeRunResult& result, bool restore)
{
    if (!m_kept)
        return;
    const std::unique_ptr<KeptFiles> kept = std::move(m_kept);
    result.keptAside = kept->size();
    // The bar shows the removal, or the putting back, of what was kept.
    const bool shown = kept->size() > 0;
    const int total = static_cast<int>(kept->size());
    if (shown)
        m_host.beginPhase(restore ? ChangeRunHost::Phase::PutBackReplaced : ChangeRunHost::Phase::RemoveReplaced,
                          total);
    std::vector<Failure> problems;
    try {
        countedAside(m_host, total, [&](const std::function<void()>& entryDone) {
            problems = restore ? kept->restoreAll(entryDone) : kept->discardAll(entryDone);
        });
    } catch (const std::exception& error) {
        // Out of memory on the way: what is still kept stays in the holding folder.
        problems.push_back(Failure(result.DestinationFolder,
                                   restore ? Failure::Operation::PutBack : Failure::Operation::RemoveKept,
                                   Failure::Reason::Described, error.what())
                               .withKeptAt(result.DestinationFolder));
    }
    if (shown)
        m_host.endPhase();
    for (Failure& problem : problems) {
        m_host.keptFileLeft(problem.keptAt(), problem);
        result.keptLeft.push_back(std::move(problem));
    }
}

ChangeRunResult ChangeRun::stop(ChangeRunResult result, ChangeRunOutcome outcome, ChangeRunMessage::Kind message)
{
    m_host.setPointer(ChangeRunHost::Pointer::Arrow);
    m_host.showMessage(message, result.reason);
    result.outcome = outcome;
    return result;
}

bool ChangeRun::buildTargets(const ChangeRunRequest& request)
{
    clearPathArray(m_folderList);
    if (!request.filter && request.chosenInTargetFiles)
        return true;
    clearPathArray(m_targetFiles);
    if (request.filter) {
        // A collector that fails leaves what it found in place.
        const FileFilter& filter = *request.filter;
        return m_collector.CollectSelectedFiles(request.folder, m_targetFiles, m_folderList, filter.extension,
                                                filter.attributeMask, filter.wholeTree, filter.exact);
    }
    for (const std::string& file : request.chosenFiles)
        m_targetFiles.push_back(file);
    return true;
}

int ChangeRun::countTargets() const
{
    const auto end = std::find_if(m_targetFiles.begin(), m_targetFiles.end(),
                                  [](std::string_view entry) { return entry.empty(); });
    return static_cast<int>(end - m_targetFiles.begin());
}

void ChangeRun::requireTargetsInside(const std::string& folder) const
{
    // Only a target inside the current folder has a copy; anything else would
    // be changed in place, so the run stops before it makes or copies anything.
    std::string tail;
    for (const std::string_view target : m_targetFiles) {
        if (target.empty())
            break;
        if (!relativeTail(target, folder, tail))
            throw Failure(std::string(target), Failure::Operation::Copy, Failure::Reason::OutsideFolder, folder);
    }
}

void ChangeRun::moveTargetsOntoCopy(const std::string& folder, const std::string& DestinationFolder)
{
    // The moved paths go into a table of their own, which then takes the
    // place of the first; an entry past the first empty one stays as it was.
    std::string tail;
    PathArray moved;
    bool listEnded = false;
    for (const std::string_view target : m_targetFiles) {
        listEnded = listEnded || target.empty();
        if (listEnded) {
            moved.push_back(target);
            continue;
        }
        if (!relativeTail(target, folder, tail))
            throw Failure(std::string(target), Failure::Operation::Copy, Failure::Reason::OutsideFolder, folder);
        moved.push_back(DestinationFolder + tail);
    }
    m_targetFiles = std::move(moved);
}

} // namespace nerika
