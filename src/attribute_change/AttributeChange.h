#pragma once

#include <array>
#include <cstdint>

namespace nerika {

// What a change run does to the attributes of every target: the bits to set
// (the window's OnMask), the bits to clear (its OffMask), and whether the
// attributes that neither names stay as each file has them (KeepOriginal).
// The window makes it from its switches and the command line from its
// options; everything below takes it as it is.
struct AttributeChange {
    std::uint32_t set = 0;
    std::uint32_t clear = 0;
    bool keep = true;

    enum class BitChange { Set, Clear, Leave };

    // What the change does to one bit. The set wins; a bit not to be set is
    // cleared when `clear` names it or when the original attributes are not
    // kept; otherwise it is left.
    BitChange forBit(std::uint32_t bit) const noexcept;

    // The four bits of AttributeBits::All as they read after the change of a
    // file whose attributes read `before`; bits outside the four are not included.
    std::uint32_t after(std::uint32_t before) const noexcept;

    // Whether the change asks for read-only (sets or clears it), or leaves it
    // as each file has it.
    bool asksReadOnly() const noexcept;

    // Nothing to set and the originals not kept: every attribute goes, in one
    // write of the whole word.
    bool clearsEverything() const noexcept { return set == 0 && !keep; }

    // Nothing to set, nothing to clear, and the originals kept: no file changes.
    bool asksNothing() const noexcept { return set == 0 && clear == 0 && keep; }

    // From the eight switch values of the attribute panel: index 0 to 3 (its
    // rows: read-only, hidden, archive, system) add their bit to `set` when
    // ticked (value 1), index 4 to 7 the same bits to `clear`; any other
    // value adds nothing.
    static AttributeChange fromSwitches(const std::array<int, 8>& switchValues, bool keep = true);

    friend bool operator==(const AttributeChange&, const AttributeChange&) = default;
};

} // namespace nerika
