#pragma once

#include <string>
#include <vector>

namespace nerika::test {

// Creates `count` empty files directly in the existing `folder`, named
// prefix + the number written with `digits` digits (zero-padded) + suffix, so
// that byte order is number order. Made with one create and one close each,
// which keeps trees of a few hundred thousand files quick to build. Returns
// the names in order. Throws when a file cannot be made.
std::vector<std::string> addEmptyFiles(const std::string& folder, const std::string& prefix, int count,
                                       const std::string& suffix, int digits = 6);

} // namespace nerika::test
