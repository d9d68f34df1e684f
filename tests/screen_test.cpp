// The pixel field, the text overlay and the number forms.
#include <gtest/gtest.h>

#include "platform/screen.h"

namespace virn {
namespace {

TEST(ScreenTest, PixelsOutsideReadAsMinusOneAndWritesThereAreIgnored) {
    Screen s;
    s.setSize(800, 600);
    EXPECT_EQ(s.pixel(-1, 0), -1);
    EXPECT_EQ(s.pixel(800, 0), -1);
    EXPECT_EQ(s.pixel(0, 600), -1);
    s.setPixel(800, 10, 3);
    s.setPixel(799, 599, 3);
    EXPECT_EQ(s.pixel(799, 599), 3);
}

TEST(ScreenTest, TextIsPaintedIntoPixelsAndRemembered) {
    Screen s;
    s.setSize(640, 480);
    s.locate(1, 14);
    s.print("AB");
    EXPECT_EQ(s.row(1).substr(13, 2), "AB");
    int lit = 0;
    // Column 14 counted from 1 covers x 104 to 111, and text row 1 covers y 0 to 15, so only the A
    // is measured.
    for (int y = 0; y < 16; ++y)
        for (int x = 13 * 8; x < 14 * 8; ++x) lit += s.pixel(x, y) == 15;
    EXPECT_GT(lit, 10);  // a real glyph, not a blank cell
    EXPECT_EQ(s.cursorColumn(), 16);
}

// Zero and positive numbers keep a blank where the minus would stand. Only intText adds a blank at
// the end, and numberText drops the zero before the point.
TEST(ScreenTest, NumberForms) {
    EXPECT_EQ(intText(5), " 5 ");
    EXPECT_EQ(intText(-5), "-5 ");
    EXPECT_EQ(intText(0), " 0 ");
    EXPECT_EQ(wholeText(800), " 800");
    EXPECT_EQ(numberText(6.5), " 6.5");
    EXPECT_EQ(numberText(-0.25), "-.25");
}

}  // namespace
}  // namespace virn
