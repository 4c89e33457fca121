#include "attribute_change/FileAttributesChangeModule.h"

#include <exception>
#include <optional>

#include "attribute_change/AttributeTable.h"
#include "attribute_change/AttributeTarget.h"
#include "attribute_change/PendingAttributeChange.h"
#include "platform/AttributeBits.h"
#include "platform/Failure.h"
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

bool ChangeAttributesOf(AttributeTarget& target, const AttributeChange& change)
{
    try {
        applyChange(target, change);
        return true;
    } catch (const std::exception&) {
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
            && (inStep || !change.asksReadOnly()))
            return true;
    } catch (const std::exception&) {
        // What the read cannot tell, the change itself finds out, with its reason.
    }
    lastWasAsAsked = false;
    return false;
}

} // namespace

bool ChangeFileAttributes(const std::string& path, const AttributeChange& change,
                          Failure& failure, bool& written)
{
    written = false;
    if (readFindsAsAsked(path, change))
        return true;
    std::optional<PendingAttributeChange> file;
    try {
        // One open file for the whole change: it is found and checked once,
        // and other runs changing it wait until this change is done.
        file.emplace(path, change);
    } catch (const std::exception& error) {
        failure = Failure::ofFile(error, path);
        return false;
    }
    const bool changed = file->apply(failure);
    written = changed && file->written();
    lastWasAsAsked = changed && file->fourBitsKept();
    return changed;
}

bool ChangeFileAttributes(const std::string& path, const AttributeChange& change,
                          Failure& failure)
{
    bool written = false;
    return ChangeFileAttributes(path, change, failure, written);
}

bool ChangeFileAttributes(const std::string& path, const AttributeChange& change)
{
    Failure unused;
    return ChangeFileAttributes(path, change, unused);
}

} // namespace nerika
