#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nerika {

// The letters R (read-only), H (hidden), S (system) and A (archive) as the
// command line and the file list's tooltip write attributes.
namespace AttributeLetters {

// The sum of the attribute bits that `letters` names, in any order and case
// ("" names none); nullopt when a character is not one of the four letters.
std::optional<std::uint32_t> parse(std::string_view letters);

// "RHSA" with "-" for each attribute the word does not have, such as "-HSA".
std::string format(std::uint32_t attributes);

} // namespace AttributeLetters
} // namespace nerika
