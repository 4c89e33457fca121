#pragma once

#include <string>

#include "attribute_change/AttributeChange.h"
#include "platform/FailureReason.h"
#include "platform/FileAttributeHandle.h"

namespace nerika {

class AttributeTarget;

// Changes the read-only, hidden, system and archive attributes of one file as
// `change` says. Returns false on any failure; bits written
// before the failure stay written.
bool ChangeFileAttributes(const std::string& path, const AttributeChange& change);

// The same change; on failure `failure` also receives why it failed (the
// path, the operation and the system's error, such as "No such file or
// directory"). Left alone on success.
bool ChangeFileAttributes(const std::string& path, const AttributeChange& change,
                          FailureReason& failure);

// The same change, also saying whether it wrote anything: `written` is false
// when the file already was as asked (its attribute word is what the change
// makes of it), and after a failure.
bool ChangeFileAttributes(const std::string& path, const AttributeChange& change,
                          FailureReason& failure, bool& written);

// The same change of a file already open (and read, where it has been), with
// the reason of a failure as above. A file is changed whole or not at all:
// the change goes to its store in one write, which refuses a change that the
// volume cannot keep whole before writing anything and puts back what it
// wrote when a later step fails.
bool ChangeAttributesOf(FileAttributeHandle& file, const AttributeChange& change,
                        FailureReason& failure);

// Whether `change` asks for read-only (sets or clears it) or leaves it as the
// file has it, as the file's handle takes it.
FileAttributeHandle::ReadOnly readOnlyOf(const AttributeChange& change);

// The same rule applied to any attribute target (the seam for tests and for
// callers that already hold the file). Returns false when a read or write throws.
bool ChangeAttributesOf(AttributeTarget& target, const AttributeChange& change);

} // namespace nerika
