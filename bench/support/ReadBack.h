#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a benchmark reads back from the disk to show that the work it timed
// was really done. Called with the timer paused or after the timed loop.

namespace nerika::bench {

// How many of `paths` do not have `expected` in the bits of `mask` of their
// attribute word as read back now (a file that cannot be read counts too),
// of every `stride`-th path from the first.
std::size_t countAttributesDiffering(const std::vector<std::string>& paths, std::uint32_t mask,
                                     std::uint32_t expected, std::size_t stride = 1);

// Why the folder `copy` is not a copy of the folder `source`: a regular file
// of `source` that `copy` lacks or holds with another size, or, for every
// `contentStride`-th of them in sorted order, with other bytes; a regular
// file of `copy` that `source` lacks. Empty when it is a copy.
std::string differenceOfCopy(const std::string& source, const std::string& copy, std::size_t contentStride);

} // namespace nerika::bench
