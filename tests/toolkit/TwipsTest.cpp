// twipsToPixels against lengths worked out by hand: the window layout tests
// compute their expected pixels with twipsToPixels itself, so these are what
// catches a wrong conversion.
#include <gtest/gtest.h>

#include <ostream>

#include "support/CaseName.h"
#include "toolkit/Twips.h"

namespace {

struct Conversion {
    const char* name;
    int twips;
    double dpi;
    int pixels;
};

void PrintTo(const Conversion& c, std::ostream* out)
{
    *out << c.twips << " twips at " << c.dpi << " dpi";
}

class TwipsToPixels : public ::testing::TestWithParam<Conversion> {};

TEST_P(TwipsToPixels, IsTheNearestWholePixel)
{
    const Conversion& c = GetParam();
    EXPECT_EQ(nerika::twipsToPixels(c.twips, c.dpi), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwipsToPixels,
    ::testing::Values(
        // At 96 dpi a pixel is 15 twips.
        Conversion{"AnInchAt96Dpi", 1440, 96, 96}, Conversion{"OnePixelAt96Dpi", 15, 96, 1},
        Conversion{"Form1WidthAt96Dpi", 5835, 96, 389}, Conversion{"Form1HeightAt96Dpi", 5400, 96, 360},
        Conversion{"Zero", 0, 96, 0}, Conversion{"LeftOfTheScreen", -15, 96, -1},
        // Rounded to the nearest pixel, not cut off: 7 twips are 0.47 px, 8 are 0.53 px.
        Conversion{"BelowHalfAPixelRoundsDown", 7, 96, 0}, Conversion{"AboveHalfAPixelRoundsUp", 8, 96, 1},
        Conversion{"OneAndAHalfLessRoundsDown", 22, 96, 1}, Conversion{"OneAndAHalfMoreRoundsUp", 23, 96, 2},
        // Other screens scale with their dpi.
        Conversion{"AnInchAt120Dpi", 1440, 120, 120}, Conversion{"Form1WidthAt120Dpi", 5835, 120, 486},
        Conversion{"Form1HeightAt120Dpi", 5400, 120, 450}, Conversion{"AnInchAt144Dpi", 1440, 144, 144},
        Conversion{"HalfAPixelAt144DpiRoundsUp", 5835, 144, 584}, Conversion{"AnInchAt192Dpi", 1440, 192, 192}),
    nerika::test::CaseName{});

TEST(TwipsToPixelsDefaultDpi, Is96)
{
    EXPECT_EQ(nerika::twipsToPixels(1440), 96);
    EXPECT_EQ(nerika::twipsToPixels(5835), 389);
}

} // namespace
