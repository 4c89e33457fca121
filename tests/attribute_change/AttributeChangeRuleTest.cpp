#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "attribute_change/AttributeChangeRule.h"
#include "attribute_change/AttributeTarget.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "platform/AttributeBits.h"

namespace nerika {
namespace {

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
TEST(AttributeChangeRule, AttributesAfterAgreeWithWhatTheChangeLeaves)
{
    constexpr std::array<std::uint32_t, 4> bits{AttributeBits::ReadOnly, AttributeBits::Hidden,
                                                AttributeBits::System, AttributeBits::Archive};
    const auto maskOf = [&](unsigned selection) {
        std::uint32_t mask = 0;
        for (unsigned i = 0; i < bits.size(); ++i)
            if (selection & (1u << i))
                mask |= bits[i];
        return static_cast<std::int16_t>(mask);
    };
    for (unsigned start = 0; start < 16; ++start) {
        for (unsigned on = 0; on < 16; ++on) {
            for (unsigned off = 0; off < 16; ++off) {
                for (const bool keep : {true, false}) {
                    const std::uint32_t before = static_cast<std::uint32_t>(maskOf(start)) | 0x80;
                    MemoryTarget target(before);
                    ASSERT_TRUE(ChangeAttributesOf(target, maskOf(on), maskOf(off), keep));
                    EXPECT_EQ(AttributeChangeRule::attributesAfter(before, maskOf(on), maskOf(off), keep),
                              target.value & AttributeBits::All)
                        << "start " << before << " on " << maskOf(on) << " off " << maskOf(off) << " keep " << keep;
                }
            }
        }
    }
}

} // namespace
} // namespace nerika
