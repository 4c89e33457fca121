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

// Version 4: empty text, valid_flags 1, attribute 0x21, then two 8-byte times.
const std::string Samba4 = bytes({0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                  0x21, 0x00, 0x00, 0x00, 1,    2,    3,    4,    5,    6,    7,    8,
                                  9,    10,   11,   12,   13,   14,   15,   16});

// Version 3: the text "0x20", NUL, one byte of padding, the version twice,
// padding to 12, valid_flags 0x0f, attribute 0x20, then ea_size, size,
// alloc_size and the creation time (28 bytes).
std::string samba3()
{
    std::string record = "0x20";
    record += bytes({0x00, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0f, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00});
    for (int i = 0; i < 28; ++i)
        record.push_back(static_cast<char>(0x40 + i));
    return record;
}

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
        ParseCase{"SambaVersion4", Samba4, true, Form::Binary, 4, 1, 0x21},
        ParseCase{"SambaVersion3", samba3(), true, Form::Binary, 3, 0x0f, 0x20},
        ParseCase{"Empty", "", false, Form::Text, 0, 0, 0},
        ParseCase{"PrefixOnly", "0x", false, Form::Text, 0, 0, 0},
        ParseCase{"NoPrefix", "21", false, Form::Text, 0, 0, 0},
        ParseCase{"NotHex", "0x2g", false, Form::Text, 0, 0, 0},
        ParseCase{"Space", "0x 2", false, Form::Text, 0, 0, 0},
        ParseCase{"TooWide", "0x100000000", false, Form::Text, 0, 0, 0},
        ParseCase{"TextThenJunk", std::string("0x20\0junk-junk", 14), false, Form::Text, 0, 0, 0},
        ParseCase{"UnknownVersion2", bytes({0, 0, 2, 0, 2, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                  false, Form::Text, 0, 0, 0},
        ParseCase{"UnknownVersion6", bytes({0, 0, 6, 0, 6, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                  false, Form::Text, 0, 0, 0},
        ParseCase{"VersionsDiffer", bytes({0, 0, 5, 0, 4, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                  false, Form::Text, 0, 0, 0},
        ParseCase{"ShortInAttributeWord", Samba5.substr(0, 15), false, Form::Text, 0, 0, 0},
        ParseCase{"ShortAfterVersion", Samba5.substr(0, 6), false, Form::Text, 0, 0, 0},
        ParseCase{"ShortInVersion", Samba5.substr(0, 3), false, Form::Text, 0, 0, 0}),
    test::CaseName());

struct WriteCase {
    const char* name;
    std::string before;
    std::uint32_t written;
    std::string after;
};

class DosAttributeRecordWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(DosAttributeRecordWrite, ChangesOnlyTheAttributeBits)
{
    const WriteCase& c = GetParam();
    std::optional<DosAttributeRecord> record = DosAttributeRecord::parse(c.before);
    ASSERT_TRUE(record);
    record->replaceAttributeBits(c.written);
    const std::string serialized = record->serialize();
    EXPECT_EQ(serialized, c.after);

    // What was written reads back the same.
    const std::optional<DosAttributeRecord> again = DosAttributeRecord::parse(serialized);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->form(), record->form());
    EXPECT_EQ(again->version(), record->version());
    EXPECT_EQ(again->validFlags(), record->validFlags());
    EXPECT_EQ(again->attributes(), record->attributes());
}

std::string withByte(std::string record, std::size_t at, int value)
{
    record[at] = static_cast<char>(value);
    return record;
}

// Version 3 with a shorter text: "0x1", NUL, version at 4, valid_flags at 8,
// attribute at 12; the 28 bytes that follow move up by four.
std::string samba3WithAttribute1()
{
    const std::string original = samba3();
    std::string record = "0x1";
    record += bytes({0x00, 0x03, 0x00, 0x03, 0x00, 0x0f, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    record += original.substr(20);
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DosAttributeRecordWrite,
    testing::Values(
        WriteCase{"TextLowerCaseWithoutNul", std::string("0x2A\0", 5), 0x23, "0x2b"},
        WriteCase{"TextKeepsOtherBits", "0x80000010", 0x27, "0x80000037"},
        WriteCase{"TextIgnoresOtherBitsWritten", "0x20", 0x10 | 0x02, "0x2"},
        WriteCase{"TextToZero", "0x27", 0, "0x0"},
        WriteCase{"Version5KeepsCreationTimeAndFlags", Samba5, 0x21, withByte(Samba5, 12, 0x21)},
        WriteCase{"Version5KeepsBitsOutsideTheFour", withByte(Samba5, 15, 0x80), 0x01,
                  withByte(withByte(Samba5, 15, 0x80), 12, 0x01)},
        WriteCase{"Version4KeepsBothTimes", Samba4, 0x06, withByte(Samba4, 12, 0x06)},
        WriteCase{"Version3SameTextLength", samba3(), 0x27, withByte(withByte(samba3(), 3, '7'), 16, 0x27)},
        WriteCase{"Version3ShorterText", samba3(), 0x01, samba3WithAttribute1()}),
    test::CaseName());

TEST(DosAttributeRecordText, NewRecordIsLowerCaseTextWithoutNul)
{
    EXPECT_EQ(DosAttributeRecord::textRecord(0x21).serialize(), "0x21");
    EXPECT_EQ(DosAttributeRecord::textRecord(0xab).serialize(), "0xab");
    EXPECT_EQ(DosAttributeRecord::textRecord(0).serialize(), "0x0");
}

} // namespace
} // namespace nerika
