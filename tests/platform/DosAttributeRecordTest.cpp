#include "platform/DosAttributeRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SambaRecordSamples.h"
#include "support/CaseName.h"

namespace nerika {
namespace {

using test::bytes;

const std::string& Samba5 = test::Samba5HiddenSystem;
const std::string& V1 = test::SambaV1HiddenArchive;
const std::string& V2 = test::SambaV2HiddenArchive;
const std::string& V3 = test::SambaV3HiddenArchive;
const std::string& V4 = test::SambaV4HiddenArchive;
const std::string& V5 = test::SambaV5HiddenArchive;

struct ParseCase {
    const char* name;
    std::string value;
    bool parses;
    DosAttributeRecord::Form form;
    std::uint16_t version;
    std::uint32_t validFlags;
    std::uint32_t attributes;
};

class DosAttributeRecordParse : public testing::TestWithParam<ParseCase> {};

TEST_P(DosAttributeRecordParse, ReadsTheFieldsOrRefusesTheRecord)
{
    const ParseCase& c = GetParam();
    const std::optional<DosAttributeRecord> record = DosAttributeRecord::parse(c.value);
    ASSERT_EQ(record.has_value(), c.parses);
    if (!record)
        return;
    EXPECT_EQ(record->form(), c.form);
    EXPECT_EQ(record->version(), c.version);
    EXPECT_EQ(record->validFlags(), c.validFlags);
    EXPECT_EQ(record->attributes(), c.attributes);
}

using Form = DosAttributeRecord::Form;

INSTANTIATE_TEST_SUITE_P(
    Forms, DosAttributeRecordParse,
    testing::Values(
        ParseCase{"TextWithoutNul", "0x21", true, Form::Text, 0, 0, 0x21},
        ParseCase{"TextWithNul", std::string("0x22\0", 5), true, Form::Text, 0, 0, 0x22},
        ParseCase{"TextZero", "0x0", true, Form::Text, 0, 0, 0},
        ParseCase{"TextUpperCaseDigits", "0X2A", true, Form::Text, 0, 0, 0x2a},
        ParseCase{"TextWideWord", "0x80000027", true, Form::Text, 0, 0, 0x80000027u},
        ParseCase{"SambaVersion5", Samba5, true, Form::Binary, 5, 0x11, 6},
        ParseCase{"PackedVersion1", V1, true, Form::Binary, 1, 0, 0x22},
        ParseCase{"PackedVersion2", V2, true, Form::Binary, 2, 0, 0x22},
        ParseCase{"PackedVersion3", V3, true, Form::Binary, 3, 0x11, 0x22},
        ParseCase{"PackedVersion4", V4, true, Form::Binary, 4, 0x11, 0x22},
        ParseCase{"PackedVersion5", V5, true, Form::Binary, 5, 0x11, 0x22},
        // valid_flags without the attribute flag: Samba reads the word all the same.
        ParseCase{"Version3WithoutAttribute", test::SambaV3WithoutAttribute, true, Form::Binary, 3, 0x10, 0x27},
        ParseCase{"Version4WithoutAttribute", test::SambaV4WithoutAttribute, true, Form::Binary, 4, 0x10, 0x27},
        ParseCase{"Version5WithoutAttribute", test::SambaV5WithoutAttribute, true, Form::Binary, 5, 0, 0x27},
        // Samba reads only the binary fields; the text may say anything.
        ParseCase{"Version1TextDisagrees", "0x27" + V1.substr(4), true, Form::Binary, 1, 0, 0x22},
        ParseCase{"Version5WithText", "0x27" + bytes({0, 0}) + V5.substr(2), true, Form::Binary, 5, 0x11, 0x22},
        ParseCase{"Empty", "", false, Form::Text, 0, 0, 0},
        ParseCase{"PrefixOnly", "0x", false, Form::Text, 0, 0, 0},
        ParseCase{"NoPrefix", "21", false, Form::Text, 0, 0, 0},
        ParseCase{"NotHex", "0x2g", false, Form::Text, 0, 0, 0},
        ParseCase{"Space", "0x 2", false, Form::Text, 0, 0, 0},
        ParseCase{"TooWide", "0x100000000", false, Form::Text, 0, 0, 0},
        ParseCase{"TextThenJunk", std::string("0x20\0junk-junk", 14), false, Form::Text, 0, 0, 0},
        ParseCase{"UnknownVersion0", bytes({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                  false, Form::Text, 0, 0, 0},
        ParseCase{"UnknownVersion6", bytes({0, 0, 6, 0, 6, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                  false, Form::Text, 0, 0, 0},
        ParseCase{"VersionsDiffer", bytes({0, 0, 5, 0, 4, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                  false, Form::Text, 0, 0, 0},
        ParseCase{"ShortInAttributeWord", Samba5.substr(0, 15), false, Form::Text, 0, 0, 0},
        ParseCase{"ShortInCreationTime", Samba5.substr(0, 23), false, Form::Text, 0, 0, 0},
        ParseCase{"Version1ShortInChangeTime", V1.substr(0, V1.size() - 1), false, Form::Text, 0, 0, 0},
        ParseCase{"Version2WithoutNameEnd", V2.substr(0, V2.size() - 1), false, Form::Text, 0, 0, 0},
        ParseCase{"Version3ShortInChangeTime", V3.substr(0, V3.size() - 1), false, Form::Text, 0, 0, 0},
        ParseCase{"Version4ShortInCreationTime", V4.substr(0, V4.size() - 1), false, Form::Text, 0, 0, 0},
        ParseCase{"ShortAfterVersion", Samba5.substr(0, 6), false, Form::Text, 0, 0, 0},
        ParseCase{"ShortInVersion", Samba5.substr(0, 3), false, Form::Text, 0, 0, 0}),
    test::CaseName());

// A binary record taken apart: its text, its version and the bytes of its
// version's own fields, wherever the text's length puts them.
struct BinaryParts {
    std::string text;
    int version;
    std::string fields;
};

BinaryParts partsOf(const std::string& record)
{
    const std::size_t nul = record.find('\0');
    const std::size_t versionAt = (nul + 2) / 2 * 2;
    const std::size_t fieldsAt = (versionAt + 4 + 3) / 4 * 4;
    return {record.substr(0, nul), static_cast<unsigned char>(record[versionAt]), record.substr(fieldsAt)};
}

std::string withByte(std::string record, std::size_t at, int value)
{
    record[at] = static_cast<char>(value);
    return record;
}

struct WriteCase {
    const char* name;
    std::string before;
    std::uint32_t written;
    // For a binary record: its text, version and fields afterwards; for a text
    // record, `text` is the whole value.
    BinaryParts after;
};

class DosAttributeRecordWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(DosAttributeRecordWrite, ChangesOnlyTheAttributeBits)
{
    const WriteCase& c = GetParam();
    std::optional<DosAttributeRecord> record = DosAttributeRecord::parse(c.before);
    ASSERT_TRUE(record);
    record->replaceAttributeBits(c.written);
    const std::string serialized = record->serialize();
    if (record->form() == Form::Text) {
        EXPECT_EQ(serialized, c.after.text);
    } else {
        const BinaryParts parts = partsOf(serialized);
        EXPECT_EQ(parts.text, c.after.text);
        EXPECT_EQ(parts.version, c.after.version);
        EXPECT_EQ(parts.fields, c.after.fields);
    }

    // What was written reads back the same.
    const std::optional<DosAttributeRecord> again = DosAttributeRecord::parse(serialized);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->form(), record->form());
    EXPECT_EQ(again->version(), record->version());
    EXPECT_EQ(again->validFlags(), record->validFlags());
    EXPECT_EQ(again->attributes(), record->attributes());
    EXPECT_NE(again->version() >= 3 ? again->validFlags() & DosAttributeRecord::AttributeValid : 1u, 0u);
}

// The fields of a packed sample with the byte at `at` (counted from the start
// of the fields) replaced.
std::string fieldsWith(const std::string& record, std::size_t at, int value)
{
    return withByte(partsOf(record).fields, at, value);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DosAttributeRecordWrite,
    testing::Values(
        WriteCase{"TextLowerCaseWithoutNul", std::string("0x2A\0", 5), 0x23, {"0x2b", 0, ""}},
        WriteCase{"TextKeepsOtherBits", "0x80000010", 0x27, {"0x80000037", 0, ""}},
        WriteCase{"TextIgnoresOtherBitsWritten", "0x20", 0x10 | 0x02, {"0x2", 0, ""}},
        WriteCase{"TextToZero", "0x27", 0, {"0x0", 0, ""}},
        // Every version keeps its form and its other fields, and carries the
        // word in its text as well.
        WriteCase{"Version1", V1, 0x21, {"0x21", 1, fieldsWith(V1, 0, 0x21)}},
        WriteCase{"Version2KeepsFlagsAndName", V2, 0x05, {"0x5", 2, fieldsWith(V2, 4, 0x05)}},
        WriteCase{"Version3", V3, 0x27, {"0x27", 3, fieldsWith(V3, 4, 0x27)}},
        WriteCase{"Version4KeepsBothTimes", V4, 0x06, {"0x6", 4, fieldsWith(V4, 4, 0x06)}},
        WriteCase{"Version5KeepsCreationTimeAndFlags", Samba5, 0x21, {"0x21", 5, fieldsWith(Samba5, 4, 0x21)}},
        WriteCase{"Version5KeepsBitsOutsideTheFour", withByte(Samba5, 15, 0x80), 0x01,
                  {"0x80000001", 5, withByte(fieldsWith(Samba5, 4, 0x01), 7, 0x80)}},
        WriteCase{"Version5TextReplaced", "0x27" + bytes({0, 0}) + V5.substr(2), 0x20,
                  {"0x20", 5, fieldsWith(V5, 4, 0x20)}},
        // A word that was not set gets the written bits alone, and the flag.
        WriteCase{"Version4WithoutAttributeGetsIt", test::SambaV4WithoutAttribute, 0x02,
                  {"0x2", 4, withByte(fieldsWith(test::SambaV4WithoutAttribute, 0, 0x11), 4, 0x02)}},
        WriteCase{"Version5WithoutAttributeGetsIt", test::SambaV5WithoutAttribute, 0x21,
                  {"0x21", 5, withByte(fieldsWith(test::SambaV5WithoutAttribute, 0, 0x01), 4, 0x21)}}),
    test::CaseName());

TEST(DosAttributeRecordText, NewRecordIsLowerCaseTextWithoutNul)
{
    EXPECT_EQ(DosAttributeRecord::textRecord(0x21).serialize(), "0x21");
    EXPECT_EQ(DosAttributeRecord::textRecord(0xab).serialize(), "0xab");
    EXPECT_EQ(DosAttributeRecord::textRecord(0).serialize(), "0x0");
}

} // namespace
} // namespace nerika
