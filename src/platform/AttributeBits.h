#pragma once

#include <cstdint>

namespace nerika {

// The four attribute bits that ネリカ reads and writes. Any other bit of an
// attribute word belongs to the operating system and is carried unchanged.
namespace AttributeBits {
inline constexpr std::uint32_t ReadOnly = 1;
inline constexpr std::uint32_t Hidden = 2;
inline constexpr std::uint32_t System = 4;
inline constexpr std::uint32_t Archive = 32;
inline constexpr std::uint32_t All = ReadOnly | Hidden | System | Archive;
} // namespace AttributeBits

} // namespace nerika
