#pragma once

#include <memory>
#include <string>
#include <vector>

#include "change_run/ChangeRunMessage.h"
#include "change_run/ChangeRunRequest.h"
#include "file_selection/PathArray.h"
#include "platform/CopyReport.h"
#include "platform/Failure.h"

namespace nerika {

class ChangeRunHost;
class GetSelectedFileModule;
class KeptFiles;

enum class ChangeRunOutcome {
    Changed,            // confirmed, and every listed target went through the change
    MissingDestination, // copy mode without a destination
    CollectionFailed,   // the collector failed; nothing was listed, copied or changed
    NoTarget,           // nothing to change
    Cancelled,          // the user said no in the confirmation
    Failed,             // the failure message was shown
};

struct ChangeRunResult {
    ChangeRunOutcome outcome = ChangeRunOutcome::Failed;
    // For CollectionFailed and Failed: why (which path, which operation, the
    // system's error), as the host was shown it.
    Failure reason;
    // The number of targets put into the confirmation list.
    int count = 0;
    // Copy mode: the folder that received the copy ("" otherwise).
    std::string DestinationFolder;
    // Copy mode: the entries of the folder that the copy left out (FIFOs,
    // devices, sockets), by their source paths.
    std::vector<std::string> leftOutOfCopy;
    // Copy mode: the files copied without their system attribute, which the
    // destination would have shown as something else than a file with it.
    std::vector<CopyReport::WithoutSystem> copiedWithoutSystem;
    // Copy mode into an existing folder: the files of it that the copy
    // replaced, kept aside until the run ended.
    std::size_t keptAside = 0;
    // Those that could not be put back or removed (each also told to the host).
    std::vector<Failure> keptLeft;
    // The signal that ended the run (see ChangeRunRequest::interruption); 0 when none did.
    int interruptedBy = 0;
};

// The whole job of a change run, from the targets to the clean-up. It writes
// TargetFiles and FolderList (the caller's tables; TargetFiles only to fill
// it or to move it onto a copy, so that targets chosen into it stay as they
// are when no copy is made) and asks the host for everything the user sees.
// Nothing in here handles events: the only points where the user acts are
// the host's message and confirmation calls.
class ChangeRun {
public:
    ChangeRun(ChangeRunHost& host, PathArray& TargetFiles, PathArray& FolderList, GetSelectedFileModule& collector);

    ~ChangeRun();
    ChangeRun(const ChangeRun&) = delete;
    ChangeRun& operator=(const ChangeRun&) = delete;

    // The run's steps, in this order: collect the targets, prepare the copy
    // (copy mode), confirm, change, settle. Whatever fails on the way ends
    // the run through its failure message.
    ChangeRunResult run(const ChangeRunRequest& request);

private:
    // What one run carries from one step to the next.
    struct RunState;

    // The targets into TargetFiles (the collector's, or the chosen files);
    // false when the collector reported a failure.
    bool collect(RunState& state);
    // Copy mode: the destination made (or its replaced files kept aside), the
    // folder copied into it and on disk, and the targets moved onto the copy.
    void prepareCopy(RunState& state);
    // The targets shown and asked about; true on OK. Without a target, or on
    // Cancel, says so and notes the outcome.
    bool confirm(RunState& state);
    // Every listed target changed, the bar at the index of the file in hand.
    void change(RunState& state);
    // After the change: the files that the copy replaced go. Without it (no
    // target, cancelled): the copy that this run made goes, or stays with a
    // message when the destination was there before, and what it replaced
    // comes back.
    void settle(RunState& state);
    // After a failure: what the copy replaced comes back, and a copy that
    // this run made goes when a signal stopped it before any file was changed.
    ChangeRunResult settleAfterFailure(RunState& state);

    // False when the collector reported a failure.
    bool buildTargets(const ChangeRunRequest& request);
    int countTargets() const;
    void requireTargetsInside(const std::string& folder) const;
    void moveTargetsOntoCopy(const std::string& folder, const std::string& DestinationFolder);
    // Copies the folder into the destination, the bar counting the files.
    void copyFolder(RunState& state, bool root);
    // Removes the copy that this run made, the bar showing it.
    void removeCopy(RunState& state);
    ChangeRunResult stop(ChangeRunResult result, ChangeRunOutcome outcome, ChangeRunMessage::Kind message);
    // Ends the keeping aside of the destination's replaced files: puts them
    // back (`restore`) or removes them, telling the host of each that stays.
    void settleKeptFiles(ChangeRunResult& result, bool restore);
    // Puts back first what a run into the same destination kept aside and
    // could not settle (it was killed), and says so.
    void putBackWhatAnInterruptedRunKept(ChangeRunResult& result);

    ChangeRunHost& m_host;
    PathArray& m_targetFiles;
    PathArray& m_folderList;
    GetSelectedFileModule& m_collector;
    std::unique_ptr<KeptFiles> m_kept;
    // The files that this run's copy wrote, and so its removal takes away.
    int m_filesCopied = 0;
};

} // namespace nerika
