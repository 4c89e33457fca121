#pragma once

#include <array>
#include <cstdint>

namespace nerika {

// OnMask and OffMask from the eight switch values of the attribute panel:
// index 0 to 3 (read-only, hidden, archive, system) add 1, 2, 32, 4 to OnMask
// when ticked (value 1); index 4 to 7 add the same bits to OffMask.
struct AttributeMasks {
    std::int16_t OnMask = 0;
    std::int16_t OffMask = 0;

    static AttributeMasks fromSwitches(const std::array<int, 8>& switchValues);

    friend bool operator==(const AttributeMasks&, const AttributeMasks&) = default;
};

} // namespace nerika
