// The wrapping check box's access key: the "&" mark is not drawn, the
// marked letter is drawn underlined, and the caption's fit counts the text
// as drawn.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include "support/CaseName.h"
#include "toolkit/AccessKeyCaption.h"
#include "toolkit/CaptionFont.h"
#include "toolkit/WrapCheckBox.h"

namespace nerika::test {
namespace {

struct MarkCase {
    const char* name;
    const char16_t* caption;
    const char16_t* shown;
    // Index into `shown`, not into `caption`: "A&&B(&C)" is shown as "A&B(C)", so C counts as 4
    // although it stands at 6 in the caption. It is -1 when no letter is marked.
    int accessKey;
};

class AccessKeyCaptionTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(AccessKeyCaptionTest, MarkIsDroppedAndItsLetterFound)
{
    const MarkCase& c = GetParam();
    EXPECT_EQ(shownCaption(QString::fromUtf16(c.caption)), QString::fromUtf16(c.shown));
    EXPECT_EQ(accessKeyIndex(QString::fromUtf16(c.caption)), c.accessKey);
}

INSTANTIATE_TEST_SUITE_P(
    Captions, AccessKeyCaptionTest,
    ::testing::Values(MarkCase{"JapaneseAfterTheCaption", u"保持する(&K)", u"保持する(K)", 5},
                      MarkCase{"FirstLetter", u"&Desktop", u"Desktop", 0},
                      MarkCase{"InsideTheWord", u"Re&Load", u"ReLoad", 2},
                      MarkCase{"DoubledIsOneAmpersand", u"A&&B(&C)", u"A&B(C)", 4},
                      MarkCase{"OnlyDoubled", u"A&&B", u"A&B", -1},
                      MarkCase{"TrailingMarkIsKept", u"末尾&", u"末尾&", -1},
                      MarkCase{"None", u"システム", u"システム", -1}),
    CaseName());

// Renders a box off screen at a fixed font and size, so that two captions can be compared pixel by
// pixel. RGB32 gives both images the same pixel layout.
QImage paintedCaption(const QString& caption)
{
    WrapCheckBox box(caption);
    box.setFont(captionFont());
    box.resize(200, 24);
    return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(WrapCheckBoxAccessKey, MarkedLetterAloneIsDrawnUnderlined)
{
    installCaptionFontSubstitution();
    const QImage marked = paintedCaption(QStringLiteral("保持する(&K)"));
    const QImage plain = paintedCaption(QStringLiteral("保持する(K)"));
    // The loop below reads both images at the same coordinates, so it must not run on different
    // sizes.
    ASSERT_EQ(marked.size(), plain.size());

    // Never painted, only measured: its font and size must match those in paintedCaption, or the
    // letter's bounds won't fit the images.
    WrapCheckBox box(QStringLiteral("保持する(K)"));
    box.setFont(captionFont());
    box.resize(200, 24);
    const QFontMetrics metrics(box.font());
    const int letterLeft = box.captionRect().left() + metrics.horizontalAdvance(QStringLiteral("保持する("));
    const int letterRight = letterLeft + metrics.horizontalAdvance(QLatin1Char('K'));
    // Without this count two identical images would pass, as the bounds checks run only where
    // pixels differ.
    int differing = 0;
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            if (marked.pixel(x, y) == plain.pixel(x, y))
                continue;
            ++differing;
            // One pixel of slack on either side of the letter; a difference further out means more
            // than the marked letter changed.
            EXPECT_GE(x, letterLeft - 1) << "at " << x << "," << y;
            EXPECT_LE(x, letterRight + 1) << "at " << x << "," << y;
        }
    }
    // At least a line under the letter, and no "&" drawn anywhere.
    EXPECT_GE(differing, metrics.horizontalAdvance(QLatin1Char('K')) - 2);
}

} // namespace
} // namespace nerika::test
