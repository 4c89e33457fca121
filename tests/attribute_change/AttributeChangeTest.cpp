/*
 * Checks how an attribute change is built from the panel's switches, and that its forecast matches
 * its effect. The parameterised cases feed fromSwitches() with eight switch values and compare the
 * two masks. The exhaustive test runs ChangeAttributesOf() on a word in memory and compares what
 * is left there with after(). The last test pins the order of letters and panel rows, on which the
 * switch cases also rest.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "attribute_change/AttributeChange.h"
#include "attribute_change/AttributeLetters.h"
#include "attribute_change/AttributeTable.h"
#include "attribute_change/AttributeTarget.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "platform/AttributeBits.h"
#include "support/CaseName.h"

namespace nerika {
namespace {

// One row of the table: switches 0 to 3 ask for a bit to be set and 4 to 7 for the same four to be
// cleared. Only the value 1 counts, so {-1, 3, 0, 1, 0, -1, 5, 0} gives set 4, from switch 3, and
// clear 0.
struct SwitchesCase {
    const char* name;
    std::array<int, 8> switches;
    std::uint32_t set;
    std::uint32_t clear;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const SwitchesCase& c, std::ostream* os) { *os << c.name; }

class AttributeChangeFromSwitches : public testing::TestWithParam<SwitchesCase> {};

TEST_P(AttributeChangeFromSwitches, SumsTheBitsOfTheTickedSwitches)
{
    const SwitchesCase& c = GetParam();
    // The keep setting must come through unchanged and leave both masks alone, so each row is
    // tried with both values.
    for (const bool keep : {true, false}) {
        const AttributeChange change = AttributeChange::fromSwitches(c.switches, keep);
        EXPECT_EQ(change.set, c.set);
        EXPECT_EQ(change.clear, c.clear);
        EXPECT_EQ(change.keep, keep);
    }
}

// Rows stand read-only, hidden, archive, system: switch 2 is archive (32) and
// switch 3 system (4), not the other way round.
INSTANTIATE_TEST_SUITE_P(
    Switches, AttributeChangeFromSwitches,
    testing::Values(SwitchesCase{"none", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
                    SwitchesCase{"setReadOnly", {1, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
                    SwitchesCase{"setHidden", {0, 1, 0, 0, 0, 0, 0, 0}, 2, 0},
                    SwitchesCase{"setArchive", {0, 0, 1, 0, 0, 0, 0, 0}, 32, 0},
                    SwitchesCase{"setSystem", {0, 0, 0, 1, 0, 0, 0, 0}, 4, 0},
                    SwitchesCase{"clearReadOnly", {0, 0, 0, 0, 1, 0, 0, 0}, 0, 1},
                    SwitchesCase{"clearHidden", {0, 0, 0, 0, 0, 1, 0, 0}, 0, 2},
                    SwitchesCase{"clearArchive", {0, 0, 0, 0, 0, 0, 1, 0}, 0, 32},
                    SwitchesCase{"clearSystem", {0, 0, 0, 0, 0, 0, 0, 1}, 0, 4},
                    SwitchesCase{"setArchiveClearSystem", {0, 0, 1, 0, 0, 0, 0, 1}, 32, 4},
                    SwitchesCase{"setAll", {1, 1, 1, 1, 0, 0, 0, 0}, 39, 0},
                    SwitchesCase{"clearAll", {0, 0, 0, 0, 1, 1, 1, 1}, 0, 39},
                    SwitchesCase{"bothSwitchesOfARow", {0, 1, 0, 0, 0, 1, 0, 0}, 2, 2},
                    SwitchesCase{"greyedAddsNothing", {2, 2, 2, 2, 2, 2, 2, 2}, 0, 0},
                    SwitchesCase{"otherValuesAddNothing", {-1, 3, 0, 1, 0, -1, 5, 0}, 4, 0}),
    test::CaseName());

// Stands in for a file: the change reads and writes this word, and the test looks at `value`
// afterwards.
class MemoryTarget final : public AttributeTarget {
public:
    explicit MemoryTarget(std::uint32_t initial) : value(initial) {}
    std::uint32_t readAttributes() override { return value; }
    void writeAttributes(std::uint32_t attributes) override { value = attributes; }
    std::uint32_t value;
};

// The preview of a change is what the change leaves: for every start word
// (with a bit outside the four, which the change carries), every pair of
// masks the panel can give and both keep settings.
TEST(AttributeChange, AfterAgreesWithWhatTheChangeLeaves)
{
    constexpr std::array<std::uint32_t, 4> bits{AttributeBits::ReadOnly, AttributeBits::Hidden,
                                                AttributeBits::System, AttributeBits::Archive};
    // Bit i of `selection` picks bits[i], so 0 to 15 covers every combination of the four: 9 picks
    // the first and the last, read-only and archive, 1 + 32 = 33.
    const auto maskOf = [&](unsigned selection) {
        std::uint32_t mask = 0;
        for (unsigned i = 0; i < bits.size(); ++i)
            if (selection & (1u << i))
                mask |= bits[i];
        return mask;
    };
    // 16 start words, 16 x 16 pairs of masks and 2 keep settings make 8,192 changes, among them
    // pairs that set and clear the same bit.
    for (unsigned start = 0; start < 16; ++start) {
        for (unsigned on = 0; on < 16; ++on) {
            for (unsigned off = 0; off < 16; ++off) {
                for (const bool keep : {true, false}) {
                    const std::uint32_t before = maskOf(start) | 0x80;
                    const AttributeChange change{maskOf(on), maskOf(off), keep};
                    MemoryTarget target(before);
                    // A change that reports failure ends the test here, since its target would say
                    // nothing about the forecast.
                    ASSERT_TRUE(ChangeAttributesOf(target, change));
                    // Only the target's side is masked, so after() must itself return nothing
                    // outside the four bits, although `before` carries 0x80.
                    EXPECT_EQ(change.after(before), target.value & AttributeBits::All)
                        << "start " << before << " on " << maskOf(on) << " off " << maskOf(off) << " keep " << keep;
                }
            }
        }
    }
}

// The one table gives the letters in bit order and the panel's rows in theirs.
TEST(AttributeTable, LettersFollowTheBitsAndRowsThePanel)
{
    EXPECT_EQ(AttributeLetters::format(AttributeBits::All), "RHSA");
    // A bit that is not set leaves a dash, so each letter keeps its column.
    EXPECT_EQ(AttributeLetters::format(AttributeBits::System | AttributeBits::Archive), "--SA");
    // Parsing takes the letters in either case and in another order than format() writes them.
    EXPECT_EQ(AttributeLetters::parse("aShr"), AttributeBits::All);
    // One unknown letter rejects the whole text; the valid R before it does not yield a partial
    // mask.
    EXPECT_EQ(AttributeLetters::parse("RX"), std::nullopt);
    // The panel has archive (32) before system (4), whereas the letters have S before A.
    EXPECT_EQ(AttributeTable::PanelRowBits, (std::array<std::uint32_t, 4>{1, 2, 32, 4}));
}

} // namespace
} // namespace nerika
