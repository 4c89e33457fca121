// The rules of the attribute stores, without a volume: which store a
// volume gets, and what a change writes on the user.DOSATTRIB store.

#include "platform/posix/AttributeStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "../SambaRecordSamples.h"
#include "platform/AttributeBits.h"
#include "support/CaseName.h"

namespace nerika::posix {
namespace {

namespace Bits = AttributeBits;

// The type is the number that identifies the file system; the two flags are what the probes answer
// if asked. Ext4 has both set to true and still expects DosRecord, which shows that a type that
// tells enough outweighs the probes.
struct KindCase {
    const char* name;
    unsigned long type;
    bool hasNtfsWord;
    bool answersFatIoctl;
    StoreKind expected;
};

class StoreKindDetection : public testing::TestWithParam<KindCase> {};

TEST_P(StoreKindDetection, FromTheTypeAndWhereItDoesNotTellFromAProbe)
{
    // Kinds are remembered per device, and every case uses device 7. The two exFAT cases also
    // share their type, so without this the later one could get the answer of the earlier.
    forgetStoreKinds();
    const KindCase& c = GetParam();
    int probes = 0;
    // The order of the two functions matters: the first answers for the NTFS word, the second for
    // the FAT call. Both count into the same variable.
    const StoreProbes probe{[&] {
                                ++probes;
                                return c.hasNtfsWord;
                            },
                            [&] {
                                ++probes;
                                return c.answersFatIoctl;
                            }};
    EXPECT_EQ(storeKindOf(7, c.type, probe), c.expected);
    const int probesOnce = probes;
    // Detection may ask one probe at most, and the repeated call below must not add to the count.
    EXPECT_LE(probesOnce, 1);
    // Once per device.
    EXPECT_EQ(storeKindOf(7, c.type, probe), c.expected);
    EXPECT_EQ(probes, probesOnce);
}

// Two pairs differ in the probe's answer alone: the FUSE cases share 0x65735546 and are told apart
// by the NTFS word, the exFAT cases share 0x2011bab0 and are told apart by the FAT call.
INSTANTIATE_TEST_SUITE_P(
    Types, StoreKindDetection,
    testing::Values(KindCase{"Ext4", 0xef53, true, true, StoreKind::DosRecord},
                    KindCase{"Tmpfs", 0x01021994, false, false, StoreKind::DosRecord},
                    KindCase{"Ramfs", 0x858458f6, false, false, StoreKind::DosRecord},
                    KindCase{"Vfat", 0x4d44, false, false, StoreKind::Fat},
                    KindCase{"ExfatWithTheFatCalls", 0x2011bab0, false, true, StoreKind::Fat},
                    KindCase{"ExfatWithout", 0x2011bab0, false, false, StoreKind::DosRecord},
                    KindCase{"Ntfs3", 0x5346544e, false, false, StoreKind::Ntfs},
                    KindCase{"Ntfs3gOnFuse", 0x65735546, true, false, StoreKind::Ntfs},
                    KindCase{"OtherFuse", 0x65735546, false, false, StoreKind::DosRecord},
                    KindCase{"Cifs", 0xff534d42, false, false, StoreKind::SmbMount},
                    KindCase{"Smb3", 0xfe534d42, false, false, StoreKind::SmbMount}),
    test::CaseName());

// The remembered kind holds for a device number together with its type. The probes still answer as
// for NTFS on the second call, so DosRecord can come neither from them nor from the kind
// remembered for device 9.
TEST(StoreKindDetection, ADeviceNumberGivenToAnotherVolumeIsDetectedAgain)
{
    forgetStoreKinds();
    const StoreProbes ntfs{[] { return true; }, [] { return false; }};
    EXPECT_EQ(storeKindOf(9, 0x65735546, ntfs), StoreKind::Ntfs);
    // Unmounted, and the number went to a ramfs.
    EXPECT_EQ(storeKindOf(9, 0x858458f6, ntfs), StoreKind::DosRecord);
}

// The arguments are the word before, the word asked for and the bits the volume can keep. Going
// from 0 to hidden and system where read-only alone can be kept changes two bits that cannot be,
// and hidden is the one named. Clearing counts as a change too, as the archive line shows.
TEST(CannotKeepReason, NamesTheFirstBitThatWouldChange)
{
    EXPECT_EQ(cannotKeepReason(0, Bits::Hidden | Bits::System, Bits::ReadOnly), Failure::Reason::CannotKeepHidden);
    EXPECT_EQ(cannotKeepReason(Bits::Archive, 0, Bits::ReadOnly), Failure::Reason::CannotKeepArchive);
    EXPECT_EQ(cannotKeepReason(0, Bits::ReadOnly | Bits::System, 0), Failure::Reason::CannotKeepReadOnly);
    EXPECT_EQ(cannotKeepReason(0, Bits::ReadOnly, Bits::ReadOnly), Failure::Reason::None);
    // Bits outside the four are not asked for.
    EXPECT_EQ(cannotKeepReason(0x80, 0x10, Bits::ReadOnly), Failure::Reason::None);
}

// Stands for a file that has no record.
const std::optional<DosAttributeRecord> None;

// Bytes that do not parse give an empty result, the same as None. A mistyped sample would thus
// turn its case into one about a file without a record.
std::optional<DosAttributeRecord> record(const std::string& bytes)
{
    return DosAttributeRecord::parse(bytes);
}

// One file's state, the change asked for and the expected plan. The word before is an expectation
// as well, checked against what the record and mode give together.
struct PlanCase {
    const char* name;
    std::optional<DosAttributeRecord> record;
    bool recordsKept;
    mode_t mode;
    std::uint32_t wordBefore;
    std::uint32_t requested;
    // The record's word afterwards, or -1 when the record is not written.
    long long recordWord;
    PermissionChange permission;
    bool refused;
    // Cases that name no rule get BothStores, under which the requested read-only bit is meant to
    // be carried out. AsStored leaves read-only wherever it is held.
    ReadOnlyRule rule = ReadOnlyRule::BothStores;
};

class DosRecordChangePlan : public testing::TestWithParam<PlanCase> {};

// Reading is checked before planning, since the plan starts from that word. With mode 0444 a text
// record of 0x20 reads as 0x21, while a Samba record of 0x22 stays 0x22: there the permission adds
// nothing.
TEST_P(DosRecordChangePlan, WritesWhatTheFilesKindOfRecordAsks)
{
    const PlanCase& c = GetParam();
    EXPECT_EQ(dosRecordWord(c.record, c.mode), c.wordBefore);
    const DosRecordChange change = planDosRecordChange(c.record, c.recordsKept, c.mode, c.requested, c.rule);
    // This compares whether the change is refused, not for which reason; the reasons have their
    // own test above.
    EXPECT_EQ(change.refusal != Failure::Reason::None, c.refused);
    // The wider signed type leaves room for -1, which no 32-bit word can equal, so an unwritten
    // record differs from one written with the word 0.
    EXPECT_EQ(change.record ? static_cast<long long>(change.record->attributes()) : -1, c.recordWord);
    EXPECT_EQ(change.permission, c.permission);
}

using P = PermissionChange;
// With this rule a request of 0x23 on a text record of 0x20 with mode 0444 writes 0x22: hidden is
// added, and read-only stays with the permission instead of being copied into the record.
constexpr ReadOnlyRule Left = ReadOnlyRule::AsStored;

// Equal words do not always mean an empty plan. Mode 0464 already reads as read-only because the
// owner cannot write, yet asking for read-only still writes the record and takes the group's write
// permission. In the refused case the read-only part is dropped along with hidden, so the
// permission stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosRecordChangePlan,
    testing::Values(
        // Read-only asked for: true or false in the record and the permission alike.
        PlanCase{"NoRecordSetReadOnly", None, true, 0644, 0, Bits::ReadOnly, Bits::ReadOnly, P::RemoveWrite, false},
        PlanCase{"NoRecordClearPermissionReadOnly", None, true, 0444, Bits::ReadOnly, 0, -1, P::GiveWriteBack, false},
        PlanCase{"GroupWritableSetReadOnly", None, true, 0464, Bits::ReadOnly, Bits::ReadOnly, Bits::ReadOnly,
                 P::RemoveWrite, false},
        PlanCase{"TextReadOnlyByThePermissionAloneGetsItInTheRecord", record("0x2"), true, 0444, 0x3, 0x3, 0x3, P::None,
                 false},
        PlanCase{"TextReadOnlyByTheRecordAloneLosesWrite", record("0x21"), true, 0644, 0x21, 0x21, -1, P::RemoveWrite,
                 false},
        PlanCase{"TextClearReadOnly", record("0x21"), true, 0444, 0x21, 0x20, 0x20, P::GiveWriteBack, false},
        PlanCase{"TextClearReadOnlyOfThePermissionAlone", record("0x20"), true, 0444, 0x21, 0x20, -1,
                 P::GiveWriteBack, false},
        // Samba keeps read-only in its record alone, and the permission writable
        // so that its clients can clear it again.
        PlanCase{"SambaSetReadOnlyLeavesThePermission", record(test::SambaV5HiddenArchive), true, 0644, 0x22, 0x23,
                 0x23, P::None, false},
        PlanCase{"SambaClearReadOnly", record(test::SambaV5ReadOnlyArchive), true, 0444, 0x21, 0x20, 0x20,
                 P::GiveWriteBack, false},
        PlanCase{"SambaClearReadOnlyOfAWritableFile", record(test::SambaV5ReadOnlyArchive), true, 0644, 0x21, 0x20,
                 0x20, P::None, false},
        // Samba shows no read-only here: clearing it makes the permission agree.
        PlanCase{"SambaClearReadOnlyOfThePermissionAlone", record(test::SambaV5HiddenArchive), true, 0444, 0x22, 0x22,
                 -1, P::GiveWriteBack, false},
        PlanCase{"SambaVersion1", record(test::SambaV1HiddenArchive), true, 0644, 0x22, 0x23, 0x23, P::None, false},
        // Read-only left: each place keeps what it holds.
        PlanCase{"TextHiddenOnReadOnlyLeavesThePermission", record("0x20"), true, 0444, 0x21,
                 Bits::ReadOnly | Bits::Hidden | Bits::Archive, 0x22, P::None, false, Left},
        PlanCase{"TextHiddenKeepsWritePermission", record("0x20"), true, 0644, 0x20, 0x22, 0x22, P::None, false, Left},
        PlanCase{"SambaHiddenOnClientReadOnly", record(test::SambaV5ReadOnlyArchive), true, 0644, 0x21, 0x23, 0x23,
                 P::None, false, Left},
        PlanCase{"SambaHiddenOnPermissionReadOnly", record(test::SambaV5HiddenArchive), true, 0444, 0x22, 0x26, 0x26,
                 P::None, false, Left},
        // A record whose valid_flags leave out the word: read as Samba reads it.
        PlanCase{"SambaWithoutValidFlagReadsTheWord", record(test::SambaV4WithoutAttribute), true, 0644, 0x27, 0x27,
                 -1, P::None, false, Left},
        PlanCase{"SambaWithoutValidFlagKeepsWhatSambaShows", record(test::SambaV5WithoutAttribute), true, 0644, 0x27,
                 0x27, -1, P::None, false},
        // A volume without records (ramfs): read-only alone, as the permission.
        PlanCase{"NoRecordsReadOnly", None, false, 0644, 0, Bits::ReadOnly, -1, P::RemoveWrite, false},
        PlanCase{"NoRecordsClearReadOnly", None, false, 0444, Bits::ReadOnly, 0, -1, P::GiveWriteBack, false},
        PlanCase{"NoRecordsHiddenRefused", None, false, 0644, 0, Bits::ReadOnly | Bits::Hidden, -1, P::None, true},
        PlanCase{"NoRecordsNothingToDo", None, false, 0644, 0, 0, -1, P::None, false}),
    test::CaseName());

} // namespace
} // namespace nerika::posix
