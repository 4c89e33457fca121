/*
 * Runs rows of eight switch values through AttributeMasks::fromSwitches and compares both
 * resulting masks with the row's numbers. The first four switches feed the on mask and the last
 * four the off mask, in the same attribute order, so switch 4 clears what switch 0 sets. The rows
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "attribute_change/AttributeMasks.h"
#include "support/CaseName.h"

namespace nerika {
namespace {

struct MasksCase {
    const char* name;
    // Only the value 1 counts as ticked. In {-1, 3, 0, 1, 0, -1, 5, 0} just switch 3 does, so the
    // on mask is 4 and the off mask 0.
    std::array<int, 8> switches;
    // Ticked bits add up, so all four give 1 + 2 + 32 + 4 = 39. The same bit may stand in both
    // masks.
    std::int16_t on;
    std::int16_t off;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MasksCase.
void PrintTo(const MasksCase& c, std::ostream* os) { *os << c.name; }

class AttributeMasksTest : public testing::TestWithParam<MasksCase> {};

TEST_P(AttributeMasksTest, SumsTheBitsOfTheTickedSwitches)
{
    const MasksCase& c = GetParam();
    const AttributeMasks masks = AttributeMasks::fromSwitches(c.switches);
    EXPECT_EQ(masks.OnMask, c.on);
    EXPECT_EQ(masks.OffMask, c.off);
}

// Rows stand read-only, hidden, archive, system: switch 2 is archive (32) and
// switch 3 system (4), not the other way round.
INSTANTIATE_TEST_SUITE_P(
    Switches, AttributeMasksTest,
    testing::Values(MasksCase{"none", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
                    MasksCase{"setReadOnly", {1, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
                    MasksCase{"setHidden", {0, 1, 0, 0, 0, 0, 0, 0}, 2, 0},
                    MasksCase{"setArchive", {0, 0, 1, 0, 0, 0, 0, 0}, 32, 0},
                    MasksCase{"setSystem", {0, 0, 0, 1, 0, 0, 0, 0}, 4, 0},
                    MasksCase{"clearReadOnly", {0, 0, 0, 0, 1, 0, 0, 0}, 0, 1},
                    MasksCase{"clearHidden", {0, 0, 0, 0, 0, 1, 0, 0}, 0, 2},
                    MasksCase{"clearArchive", {0, 0, 0, 0, 0, 0, 1, 0}, 0, 32},
                    MasksCase{"clearSystem", {0, 0, 0, 0, 0, 0, 0, 1}, 0, 4},
                    MasksCase{"setArchiveClearSystem", {0, 0, 1, 0, 0, 0, 0, 1}, 32, 4},
                    MasksCase{"setAll", {1, 1, 1, 1, 0, 0, 0, 0}, 39, 0},
                    MasksCase{"clearAll", {0, 0, 0, 0, 1, 1, 1, 1}, 0, 39},
                    MasksCase{"bothSwitchesOfARow", {0, 1, 0, 0, 0, 1, 0, 0}, 2, 2},
                    MasksCase{"greyedAddsNothing", {2, 2, 2, 2, 2, 2, 2, 2}, 0, 0},
                    MasksCase{"otherValuesAddNothing", {-1, 3, 0, 1, 0, -1, 5, 0}, 4, 0}),
    test::CaseName());

} // namespace
} // namespace nerika
