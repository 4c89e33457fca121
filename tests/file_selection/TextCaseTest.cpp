/*
 * Two table-driven suites pin down the text steps behind extension matching: upper-casing of UTF-8
 * text and cutting the extension out of a file name. Each row pairs an input with the exact bytes
 * expected back, and one parameterised body per suite checks it. Rows with malformed UTF-8 appear
 * in both, since file names need not be valid text.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "file_selection/GetSelectedFileModule.h"
#include "file_selection/TextCase.h"
#include "support/CaseName.h"

namespace nerika {
namespace {

struct UpperCase {
    const char* name;
    std::string text;
    std::string upper;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the struct; a failing row is then shown by name.
void PrintTo(const UpperCase& c, std::ostream* os) { *os << c.name; }

class TextCaseTest : public testing::TestWithParam<UpperCase> {};

TEST_P(TextCaseTest, ToUpper)
{
    EXPECT_EQ(TextCase::toUpper(GetParam().text), GetParam().upper);
}

// Output length may differ from input length: the dotless i goes from two bytes to one. The
// overlong row's C1 A1 would decode to 0x61, the letter a, if the two-byte form were accepted, and
// the truncated row ends after two of the three bytes of a full-width letter. In new rows, a hex
// escape swallows any hex digits that follow it, so split the literal before letters a to f.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextCaseTest,
    testing::Values(UpperCase{"empty", "", ""},
                    UpperCase{"ascii", "txt", "TXT"},
                    UpperCase{"asciiMixed", "tXt_9-z", "TXT_9-Z"},
                    UpperCase{"fullWidth", "ｔｘｔ", "ＴＸＴ"},
                    UpperCase{"fullWidthMixed", "ｔＸｔ", "ＴＸＴ"},
                    UpperCase{"latin1", "café", "CAFÉ"},
                    UpperCase{"greek", "αβγ", "ΑΒΓ"},
                    UpperCase{"cyrillic", "файл", "ФАЙЛ"},
                    UpperCase{"kanaUnchanged", "テキスト", "テキスト"},
                    // U+0131 dotless i becomes the one-byte I.
                    UpperCase{"shorterEncoding", "\xc4\xb1", "I"},
                    // Outside the basic plane: Deseret small letter to capital.
                    UpperCase{"supplementaryPlane", "\xf0\x90\x90\xa8", "\xf0\x90\x90\x80"},
                    // Bytes that are not UTF-8 stay as they are; what is around them still maps.
                    UpperCase{"loneInvalidByte", "\xff", "\xff"},
                    UpperCase{"invalidBetweenLetters", "t\xfex", "T\xfeX"},
                    UpperCase{"invalidBetweenFullWidth", "ｔ\xffｘ", "Ｔ\xffＸ"},
                    UpperCase{"loneContinuation", "\x80t", "\x80T"},
                    UpperCase{"truncatedAtEnd", "t\xef\xbd", "T\xef\xbd"},
                    // An over-long form of "a" is not the letter a.
                    UpperCase{"overlong", "\xc1\xa1", "\xc1\xa1"},
                    UpperCase{"surrogate", "\xed\xa0\x80", "\xed\xa0\x80"},
                    UpperCase{"latin1BytesNotUtf8", "caf\xe9", "CAF\xe9"}),
    test::CaseName());

struct ExtensionCase {
    const char* name;
    std::string fileName;
    std::string extension;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class GetExtensionTest : public testing::TestWithParam<ExtensionCase> {};

TEST_P(GetExtensionTest, TextAfterTheLastDot)
{
    EXPECT_EQ(GetSelectedFileModule::GetExtension(GetParam().fileName), GetParam().extension);
}

// With several dots the last one decides: report.final.TXT is cut after index 12. An empty result
// means either no dot or nothing after it, so callers cannot tell Makefile from "d." by it. Case
// is kept, which leaves folding to whoever compares.
INSTANTIATE_TEST_SUITE_P(
    Names, GetExtensionTest,
    testing::Values(ExtensionCase{"lastOfSeveralDots", "report.final.TXT", "TXT"},
                    ExtensionCase{"noDot", "Makefile", ""},
                    ExtensionCase{"leadingDotOnly", ".profile", "profile"},
                    ExtensionCase{"empty", "", ""},
                    ExtensionCase{"endsInDot", "d.", ""},
                    ExtensionCase{"onlyADot", ".", ""},
                    ExtensionCase{"doubleDot", "a..b", "b"},
                    ExtensionCase{"caseKept", "a.TxT", "TxT"},
                    ExtensionCase{"fullWidth", "ファイル.ｔｘｔ", "ｔｘｔ"},
                    ExtensionCase{"notUtf8", "bad\xff.t\xfex", "t\xfex"}),
    test::CaseName());

} // namespace
} // namespace nerika
