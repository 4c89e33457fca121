/*
 * Checks that arbitrary bytes survive being written as text and read back, once as JSON strings
 * and once as hexadecimal digits. Both writers append to a string that already has content, so the
 * tests also show that this content is kept.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/HexText.h"
#include "platform/JsonText.h"
#include "platform/JsonValue.h"

namespace nerika::test {
namespace {

struct QuotedCase {
    const char* name;
    std::string bytes;
    std::string quoted;
};

class JsonTextQuoted : public testing::TestWithParam<QuotedCase> {};

// Each string is written exactly so, and reads back into the same bytes.
TEST_P(JsonTextQuoted, WritesTheEscapesAndReadsBackTheSameBytes)
{
    std::string out = "[";
    JsonText::appendString(out, GetParam().bytes);
    EXPECT_EQ(out, "[" + GetParam().quoted);
    // Dropping the leading bracket leaves just the quoted string, which is a complete JSON value.
    const std::optional<JsonValue> value = JsonValue::parse(out.substr(1));
    ASSERT_TRUE(value && value->isString()) << out;
    EXPECT_EQ(value->text(), GetParam().bytes);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Strings, JsonTextQuoted,
    testing::Values(
        QuotedCase{"Empty", "", "\"\""},
        QuotedCase{"PlainPath", "/home/me/share/notes.txt", "\"/home/me/share/notes.txt\""},
        QuotedCase{"QuoteAndBackslashAmidPlainText", "a\"b\\c", "\"a\\\"b\\\\c\""},
        QuotedCase{"ControlCharactersAtBothEnds", "\nname\x1b", "\"\\nname\\u001b\""},
        QuotedCase{"DeleteAndC1", "x\x7fy\xc2\x85z", "\"x\\u007fy\\u0085z\""},
        QuotedCase{"JapaneseBetweenPlainRuns", "dir/\xe5\xb1\x9e\xe6\x80\xa7.txt", "\"dir/\xe5\xb1\x9e\xe6\x80\xa7.txt\""},
        QuotedCase{"BytesThatAreNotUtf8", "a\xff\x80z", "\"a\\udcff\\udc80z\""},
        QuotedCase{"NulInside", "a\0b"s, "\"a\\u0000b\""}),
    [](const testing::TestParamInfo<QuotedCase>& param) { return std::string(param.param.name); });

TEST(HexText, AppendsAfterWhatIsThereAndReadsBack)
{
    const std::string bytes = "0x\0\xff\x10"s;
    std::string out = "bytes: ";
    appendHex(out, bytes);
    EXPECT_EQ(out, "bytes: 307800ff10");
    std::string back;
    // The prefix "bytes: " is 7 characters long, so only the digits are decoded.
    ASSERT_TRUE(fromHex(out.substr(7), back));
    EXPECT_EQ(back, bytes);
}

} // namespace
} // namespace nerika::test
