#include "attribute_change/FileAttributesChangeModule.h"

#include <exception>
#include <optional>

#include "attribute_change/AttributeTable.h"
#include "attribute_change/AttributeTarget.h"
#include "platform/AttributeBits.h"
#include "platform/FileAttributeHandle.h"
#include "platform/FileSystemError.h"
#include "platform/FileSystemService.h"

namespace nerika {

namespace {

// The change itself; a failed read or write throws out of it, leaving the
// writes before it in place.
void applyChange(AttributeTarget& target, const AttributeChange& change)
{
    if (change.clearsEverything()) {
        target.writeAttributes(0);
        return;
    }
    // By bit value, not in the panel's row order. Every write changes one bit
    // of a word read just before it, so the bits written earlier and any bits
    // outside the four are carried as they are.
    for (const AttributeTable::Attribute& attribute : AttributeTable::ByBit) {
        const std::uint32_t bit = attribute.bit;
        switch (change.forBit(bit)) {
        case AttributeChange::BitChange::Set:
            if ((target.readAttributes() & bit) == 0)
                target.writeAttributes(target.readAttributes() | bit);
            break;
        case AttributeChange::BitChange::Clear:
            if ((target.readAttributes() & bit) != 0)
                target.writeAttributes(target.readAttributes() & ~bit);
            break;
        case AttributeChange::BitChange::Leave:
            break;
        }
    }
}

} // namespace

FileAttributeHandle::ReadOnly readOnlyOf(const AttributeChange& change)
{
    return change.asksReadOnly() ? FileAttributeHandle::ReadOnly::Asked : FileAttributeHandle::ReadOnly::Left;
}

bool ChangeAttributesOf(AttributeTarget& target, const AttributeChange& change)
{
    try {
        applyChange(target, change);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ChangeAttributesOf(FileAttributeHandle& file, const AttributeChange& change,
                        FailureReason& failure)
{
    try {
        // The file's store takes the whole change in one write, and refuses
        // one it cannot keep whole before anything of it is written: no
        // file is left with part of a change (its read-only changed, say,
        // and its hidden bit refused).
        const std::uint32_t word = file.read();
        file.write((word & ~AttributeBits::All)
                       | change.after(word),
                   readOnlyOf(change));
        return true;
    } catch (const std::exception& error) {
        failure = FailureReason::of(error);
        if (failure.path.empty())
            failure.path = file.path();
        return false;
    }
}

namespace {

// Whether the last file that this thread changed was already as asked. A
// tree changed a second time is mostly such files: while they come, each is
// first only read (two calls relative to its folder, nothing opened or
// locked), and opened for the change only when it needs a write. Nothing
// is written on the strength of that read.
thread_local bool lastWasAsAsked = false;

bool readFindsAsAsked(const std::string& path, const AttributeChange& change)
{
    // Clearing everything without keeping writes the whole word in any case.
    if (!lastWasAsAsked || change.clearsEverything())
        return false;
    try {
        bool inStep = true;
        const std::uint32_t now = FileSystemService().attributesof(path, &inStep) & AttributeBits::All;
        if (change.after(now) == now
            && (inStep || readOnlyOf(change) == FileAttributeHandle::ReadOnly::Left))
            return true;
    } catch (const std::exception&) {
        // What the read cannot tell, the change itself finds out, with its reason.
    }
    lastWasAsAsked = false;
    return false;
}

} // namespace

bool ChangeFileAttributes(const std::string& path, const AttributeChange& change,
                          FailureReason& failure, bool& written)
{
    written = false;
    if (readFindsAsAsked(path, change))
        return true;
    std::optional<FileAttributeHandle> file;
    std::uint32_t word = 0;
    try {
        // One open file for the whole change: it is found and checked once,
        // and other runs changing it wait until this change is done.
        file.emplace(path);
        word = file->read();
    } catch (const std::exception& error) {
        failure = FailureReason::ofFile(error, path);
        return false;
    }
    const bool changed = ChangeAttributesOf(*file, change, failure);
    // The handle knows what it wrote: reading it costs nothing.
    const std::uint32_t wordAfter = file->read();
    written = changed && wordAfter != word;
    lastWasAsAsked = changed && (wordAfter & AttributeBits::All) == (word & AttributeBits::All);
    return changed;
}

bool ChangeFileAttributes(const std::string& path, const AttributeChange& change,
                          FailureReason& failure)
{
    bool written = false;
    return ChangeFileAttributes(path, change, failure, written);
}

bool ChangeFileAttributes(const std::string& path, const AttributeChange& change)
{
    FailureReason unused;
    return ChangeFileAttributes(path, change, unused);
}

} // namespace nerika
