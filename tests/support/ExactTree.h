#pragma once

#include <functional>
#include <map>
#include <string>

namespace nerika::test {

// Everything below a folder, read without following links, by path relative
// to it: each entry's kind, permission bits, every extended attribute with
// its bytes, its modification time to the nanosecond, and a file's bytes or a
// link's target. The folder itself is "." . Two snapshots compare equal only
// when nothing was made, removed or changed in between; `folderTimes` false
// leaves out the times of folders (which a run that adds entries changes).
// Reached one component at a time through descriptors, so trees deeper than
// a path can name are read too (one descriptor per level is open at the deepest).
using ExactTree = std::map<std::string, std::string>;

// `skip`, when given, names folders (by relative path) whose content is left
// out: a run's targets by the hundred thousand, checked another way.
ExactTree snapshotExactly(const std::string& folder, bool folderTimes = true,
                          const std::function<bool(const std::string&)>& skip = {});

// The entries whose descriptions differ (or that only one side has), one a
// line, for a failure message.
std::string differences(const ExactTree& before, const ExactTree& after);

} // namespace nerika::test
