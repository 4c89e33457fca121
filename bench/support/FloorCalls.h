#pragma once

#include <cstdint>
#include <string>

// The least that a change of the attribute record must do, in plain C calls
// on whole paths: the baseline of the change benchmarks.

namespace nerika::bench {

// The attribute word of the file's user.DOSATTRIB record in its text form
// "0x..", by lgetxattr; 0 when it has none.
std::uint32_t floorRead(const std::string& path);

// Writes `word` into the record in the text form that the change writes
// too, by lsetxattr; false when the call failed.
bool floorWrite(const std::string& path, std::uint32_t word);

} // namespace nerika::bench
