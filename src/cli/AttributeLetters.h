#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nerika::cli {

// The letters R (read-only), H (hidden), S (system) and A (archive) as the
// command line writes attributes.
namespace AttributeLetters {

// The sum of the attribute bits that `letters` names, in any order and case
// ("" names none); nullopt when a character is not one of the four letters.
std::optional<std::uint32_t> parse(std::string_view letters);

// "RHSA" with "-" for each attribute the word does not have, such as "-HSA".
std::string format(std::uint32_t attributes);

// The switch values of the attribute panel (index 0 to 3 set read-only,
// hidden, archive, system; 4 to 7 clear the same) that tick exactly the set
// bits in `setBits` and the clear bits in `clearBits`.
std::array<int, 8> switchValues(std::uint32_t setBits, std::uint32_t clearBits);

} // namespace AttributeLetters
} // namespace nerika::cli
