#pragma once

#include <string>

#include "attribute_change/AttributeChange.h"
#include "platform/Failure.h"

namespace nerika {

class AttributeTarget;

// Changes the read-only, hidden, system and archive attributes of one file as
// `change` says: the entry point of the change of one file, which takes the
// steps of PendingAttributeChange (open, read and plan, write, read back).
// The file's store takes the change whole in one write; returns false on any
// failure, and a step of the write that took before a later one failed is
// put back.
bool ChangeFileAttributes(const std::string& path, const AttributeChange& change);

// The same change; on failure `failure` also receives why it failed (the
// path, the operation and the system's error, such as "No such file or
// directory"). Left alone on success.
bool ChangeFileAttributes(const std::string& path, const AttributeChange& change,
                          Failure& failure);

// The same change, also saying whether it wrote anything: `written` is false
// when the file already was as asked (its attribute word is what the change
// makes of it), and after a failure.
bool ChangeFileAttributes(const std::string& path, const AttributeChange& change,
                          Failure& failure, bool& written);

// The same rule applied to any attribute target (the seam for tests and for
// callers that already hold the file). Returns false when a read or write throws.
bool ChangeAttributesOf(AttributeTarget& target, const AttributeChange& change);

} // namespace nerika
