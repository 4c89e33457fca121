#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "attribute_change/AttributeTarget.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "platform/Failure.h"
#include "support/CaseName.h"

namespace nerika {
namespace {

using testing::ElementsAreArray;
using testing::IsEmpty;

// An attribute word in memory that records every write and can be told to
// fail its n-th read or write the way the file system would.
class RecordingTarget final : public AttributeTarget {
public:
    explicit RecordingTarget(std::uint32_t initial) : value(initial) {}

    std::uint32_t readAttributes() override
    {
        ++reads;
        if (failingRead && reads == *failingRead)
            throw Failure("/recorded", Failure::Operation::ReadAttributes, 5, "Input/output error");
        return value;
    }

    void writeAttributes(std::uint32_t attributes) override
    {
        ++writeAttempts;
        if (failingWrite && writeAttempts == *failingWrite)
            throw Failure("/recorded", Failure::Operation::ChangeAttributes, 13, "Permission denied");
        value = attributes;
        writes.push_back(attributes);
        if (afterWrite)
            afterWrite(*this);
    }

    std::uint32_t value;
    std::vector<std::uint32_t> writes;
    int reads = 0;
    int writeAttempts = 0;
    std::optional<int> failingRead;
    std::optional<int> failingWrite;
    // Another program changing the file between two steps of the change.
    std::function<void(RecordingTarget&)> afterWrite;
};

struct WriteCase {
    const char* name;
    std::uint32_t initial;
    std::uint32_t on;
    std::uint32_t off;
    bool keep;
    std::vector<std::uint32_t> writes;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ChangeWriteOrderTest : public testing::TestWithParam<WriteCase> {};

TEST_P(ChangeWriteOrderTest, WritesOneBitAtATimeInBitOrder)
{
    const WriteCase& c = GetParam();
    RecordingTarget target(c.initial);

    EXPECT_TRUE(ChangeAttributesOf(target, {c.on, c.off, c.keep}));
    EXPECT_THAT(target.writes, ElementsAreArray(c.writes));
    const std::uint32_t expectedFinal = c.writes.empty() ? c.initial : c.writes.back();
    EXPECT_EQ(target.value, expectedFinal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeWriteOrderTest,
    testing::Values(
        // Hidden and archive, set read-only without keeping: read-only first,
        // then hidden and archive go, each from the word just written.
        WriteCase{"setReadOnlyNoKeep", 34, 1, 0, false, {35, 33, 1}},
        // Read-only and archive, set hidden and clear archive, keeping the rest.
        WriteCase{"setHiddenClearArchiveKeep", 33, 2, 32, true, {35, 3}},
        WriteCase{"noSwitchKeepWritesNothing", 39, 0, 0, true, {}},
        // Without keep and nothing to set: one write of 0, whatever OffMask says.
        WriteCase{"noSwitchNoKeepWritesZeroOnce", 39, 0, 4, false, {0}},
        WriteCase{"noSwitchNoKeepWritesZeroEvenWhenZero", 0, 0, 0, false, {0}},
        WriteCase{"noSwitchNoKeepDropsOutsideBits", 0x80 | 33, 0, 0, false, {0}},
        WriteCase{"bitInBothMasksIsSet", 0, 2, 2, true, {2}},
        WriteCase{"bitInBothMasksIsSetWithoutKeep", 4, 2, 2, false, {6, 2}},
        WriteCase{"clearOfAClearBitWritesNothing", 2, 0, 1, true, {}},
        WriteCase{"setOfASetBitWritesNothing", 1, 1, 0, true, {}},
        WriteCase{"clearAllInBitOrder", 39, 0, 39, true, {38, 36, 32, 0}},
        WriteCase{"setAllInBitOrder", 0, 39, 0, true, {1, 3, 7, 39}},
        // System and archive: the order is by bit value (4 before 32), not the
        // panel's row order (archive before system).
        WriteCase{"systemBeforeArchive", 0, 36, 0, true, {4, 36}},
        // Bits outside the four travel with every write.
        WriteCase{"outsideBitsAreCarried", 0x80 | 32, 1, 0, false, {0x80 | 33, 0x80 | 1}},
        WriteCase{"onlyUnnamedBitsClearedWithoutKeep", 6, 4, 0, false, {4}}),
    test::CaseName());

TEST(ChangeAttributesOfTest, NothingToDoReadsNothing)
{
    RecordingTarget target(39);
    EXPECT_TRUE(ChangeAttributesOf(target, {0, 0, true}));
    EXPECT_EQ(target.reads, 0);
    EXPECT_THAT(target.writes, IsEmpty());
}

TEST(ChangeAttributesOfTest, EachBitSeesTheFileAsItIsNow)
{
    // After read-only is set, another program gives the file the archive bit;
    // without keep the archive test must see it and clear it again.
    RecordingTarget target(0);
    target.afterWrite = [](RecordingTarget& t) {
        if (t.writes.size() == 1)
            t.value |= 32;
    };
    EXPECT_TRUE(ChangeAttributesOf(target, {1, 0, false}));
    // The second write is the archive bit leaving 33 again.
    EXPECT_THAT(target.writes, ElementsAreArray({1u, 1u}));
    EXPECT_EQ(target.value, 1u);
}

TEST(ChangeAttributesOfTest, WriteCarriesBitsThatAppearedSinceTheTest)
{
    // A bit outside the four turns up between the test of a bit and its write:
    // the write is built from a fresh read and keeps it.
    struct ChangingTarget final : AttributeTarget {
        std::uint32_t value = 0;
        int reads = 0;
        std::vector<std::uint32_t> writes;
        std::uint32_t readAttributes() override
        {
            if (++reads == 2)
                value |= 0x100;
            return value;
        }
        void writeAttributes(std::uint32_t attributes) override
        {
            value = attributes;
            writes.push_back(attributes);
        }
    } target;
    EXPECT_TRUE(ChangeAttributesOf(target, {2, 0, true}));
    EXPECT_THAT(target.writes, ElementsAreArray({0x102u}));
}

struct FailureCase {
    const char* name;
    std::uint32_t initial;
    std::uint32_t on;
    std::uint32_t off;
    bool keep;
    std::optional<int> failingRead;
    std::optional<int> failingWrite;
    std::vector<std::uint32_t> writesKept;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ChangeFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ChangeFailureTest, StopsAtTheFailureAndKeepsEarlierWrites)
{
    const FailureCase& c = GetParam();
    RecordingTarget target(c.initial);
    target.failingRead = c.failingRead;
    target.failingWrite = c.failingWrite;

    EXPECT_FALSE(ChangeAttributesOf(target, {c.on, c.off, c.keep}));
    EXPECT_THAT(target.writes, ElementsAreArray(c.writesKept));
    const std::uint32_t expectedFinal = c.writesKept.empty() ? c.initial : c.writesKept.back();
    EXPECT_EQ(target.value, expectedFinal);
    // Nothing is tried after the failed write.
    if (c.failingWrite) {
        EXPECT_EQ(target.writeAttempts, *c.failingWrite);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeFailureTest,
    testing::Values(
        // Read-only is cleared, then the write for hidden fails: the file
        // ends without read-only and with its old hidden bit.
        FailureCase{"secondWriteFails", 1, 2, 1, true, std::nullopt, 2, {0}},
        FailureCase{"firstWriteFails", 34, 1, 0, false, std::nullopt, 1, {}},
        FailureCase{"lastOfThreeWritesFails", 34, 1, 0, false, std::nullopt, 3, {35, 33}},
        FailureCase{"theOneWriteOfZeroFails", 39, 0, 0, false, std::nullopt, 1, {}},
        FailureCase{"firstReadFails", 0, 1, 0, true, 1, std::nullopt, {}},
        FailureCase{"readAfterAWriteFails", 0, 3, 0, true, 3, std::nullopt, {1}}),
    test::CaseName());

} // namespace
} // namespace nerika
