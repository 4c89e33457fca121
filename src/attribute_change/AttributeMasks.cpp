/*
 * Builds the two masks from the panel's eight switch values by adding each ticked row's bit once.
 */
#include "attribute_change/AttributeMasks.h"

#include <cstddef>

#include "platform/AttributeBits.h"

namespace nerika {

AttributeMasks AttributeMasks::fromSwitches(const std::array<int, 8>& switchValues)
{
    // The panel's rows: read-only, hidden, archive, system.
    constexpr std::array<std::uint32_t, 4> rowBits{AttributeBits::ReadOnly, AttributeBits::Hidden,
                                                   AttributeBits::Archive, AttributeBits::System};
    AttributeMasks masks;
    for (std::size_t row = 0; row < rowBits.size(); ++row) {
        // Only the value 1 counts as ticked. With switches 0 and 2 at 1, OnMask becomes 1 + 32 =
        // 33.
        if (switchValues[row] == 1)
            masks.OnMask = static_cast<std::int16_t>(masks.OnMask + rowBits[row]);
        if (switchValues[row + 4] == 1)
            masks.OffMask = static_cast<std::int16_t>(masks.OffMask + rowBits[row]);
    }
    return masks;
}

} // namespace nerika
