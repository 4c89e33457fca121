#include "change_run/JournalUndo.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/FileAttributeHandle.h"
#include "platform/Failure.h"
#include "platform/WorkerThreads.h"

namespace nerika {

namespace {

constexpr std::uint32_t OwnerWrite = 0200;

using Verdict = JournalUndo::Verdict;

// Whether each record of the file is now as it was before the run or as the
// run left it: a run killed between a file's records leaves some of each.
bool recordsBetween(const FileState& now, const FileState& before, const FileState& left)
{
    const auto bytesOf = [](const FileState& state, const std::string& name) -> const std::string* {
        const FileState::Record* record = state.record(name);
        return record ? &record->bytes : nullptr;
    };
    const auto same = [](const std::string* a, const std::string* b) { return a == b || (a && b && *a == *b); };
    for (const FileState* state : {&now, &before, &left})
        for (const FileState::Record& record : state->records) {
            const std::string* held = bytesOf(now, record.name);
            if (!same(held, bytesOf(before, record.name)) && !same(held, bytesOf(left, record.name)))
                return false;
        }
    return true;
}

// The state of the file now against what the run found and what it left.
// The run leaves exactly the state that writing its four bits over the state
// it read gives (the store's record byte for byte, the note of the writers
// that setting read-only took, the permission); a run killed in the middle
// of a file leaves some of those records written with the permission as it
// was (or with the owner's write bit lifted for a record's write). Any other
// difference, in any bit, was made by someone else.
Verdict judgeFile(FileAttributeHandle& file, const FileState& now, const ChangeJournal::Entry& entry)
{
    const bool knowsFile = entry.before.device != 0 || entry.before.inode != 0;
    if (knowsFile && (now.device != entry.before.device || now.inode != entry.before.inode))
        return Verdict::Replaced;
    FileState before = entry.before;
    before.device = now.device;
    before.inode = now.inode;
    // A record listed without bytes is one that the file did not have.
    std::erase_if(before.records, [](const FileState::Record& record) { return record.bytes.empty(); });
    if (now == before)
        return Verdict::AsBefore;
    const std::uint32_t changedByTheRun = before.attributes ^ entry.after;
    if (((now.attributes ^ before.attributes) & ~changedByTheRun) != 0)
        return Verdict::ChangedSince;
    // What the run left is worked out for the bits the file reads as now,
    // and (when they differ) for the bits the run was to leave.
    const std::uint32_t candidates[2] = {entry.after, now.attributes};
    for (int i = 0; i < (now.attributes == entry.after ? 1 : 2); ++i) {
        const std::uint32_t bits = candidates[i];
        if (((bits ^ before.attributes) & ~changedByTheRun) != 0)
            continue;
        // The run asked for read-only or left it (the journal does not say
        // which): either way of writing it may have left the file.
        for (const auto readOnly : {FileAttributeHandle::ReadOnly::Asked, FileAttributeHandle::ReadOnly::Left}) {
            const FileState left = file.stateAfter(entry.before, bits, entry.creationMask, readOnly);
            const bool recordAsLeft = recordsBetween(now, before, left);
            const bool permissionAsLeft = now.permissions == left.permissions
                || now.permissions == before.permissions || now.permissions == (before.permissions | OwnerWrite);
            if (recordAsLeft && permissionAsLeft
                && (now.records != before.records || now.permissions != before.permissions))
                return Verdict::AsTheRunLeftIt;
        }
    }
    return Verdict::ChangedSince;
}

// Whether no path appears twice: by hash first, by name where two agree.
bool allDistinct(const std::vector<ChangeJournal::Entry>& entries)
{
    const std::size_t count = entries.size();
    std::vector<std::pair<std::size_t, std::size_t>> hashes(count);
    for (std::size_t i = 0; i < count; ++i)
        hashes[i] = {std::hash<std::string_view>()(entries[i].path), i};
    std::sort(hashes.begin(), hashes.end());
    for (std::size_t i = 1; i < count; ++i)
        for (std::size_t j = i; j-- > 0 && hashes[j].first == hashes[i].first;)
            if (entries[hashes[j].second].path == entries[hashes[i].second].path)
                return false;
    return true;
}

} // namespace

JournalUndo::JournalUndo(std::vector<ChangeJournal::Entry> entries)
    : m_entries(std::move(entries))
    , m_distinct(allDistinct(m_entries))
{
}

std::vector<JournalUndo::Outcome> JournalUndo::judge(const std::function<void(std::size_t)>& progress) const
{
    return run(false, progress, nullptr);
}

std::vector<JournalUndo::Outcome> JournalUndo::restore(const std::function<void(std::size_t)>& progress,
                                                       const std::vector<bool>* chosen) const
{
    return run(true, progress, chosen);
}

std::vector<JournalUndo::Outcome> JournalUndo::run(bool restore, const std::function<void(std::size_t)>& progress,
                                                   const std::vector<bool>* chosen) const
{
    const std::size_t count = m_entries.size();
    std::vector<Outcome> outcomes(count);
    const auto undoOne = [&](std::size_t k) {
        const ChangeJournal::Entry& undone = entry(k);
        Outcome& outcome = outcomes[k];
        try {
            // Opened as a change opens it (one folder at a time by
            // descriptors, never through a link, held against other runs),
            // so that nothing comes between the verdict on what it holds and
            // putting it back.
            FileAttributeHandle file(undone.path);
            outcome.verdict = judgeFile(file, file.state(&undone.before), undone);
            if (restore && outcome.verdict == Verdict::AsTheRunLeftIt && (!chosen || (*chosen)[k]))
                file.restore(undone.before);
        } catch (const std::exception& error) {
            outcome.failed = true;
            outcome.reason = Failure::of(error);
        }
    };
    const unsigned threads = !m_distinct || count < 1024 ? 1u : WorkerThreads::ofMachine();
    // Progress is told on this thread alone, which takes stretches too.
    std::atomic<std::size_t> done{0};
    const std::thread::id telling = std::this_thread::get_id();
    WorkerThreads::forEachStretch(count, 256, threads, [&](std::size_t first, std::size_t end) {
        for (std::size_t k = first; k < end; ++k) {
            undoOne(k);
            const std::size_t sofar = done.fetch_add(1, std::memory_order_relaxed) + 1;
            if (progress && std::this_thread::get_id() == telling)
                progress(sofar);
        }
    });
    return outcomes;
}

} // namespace nerika
