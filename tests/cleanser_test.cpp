// The cleanser pass: every arena cell one colour lower, everything outside the arena untouched.
#include "engine/cleanser.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/session.h"

namespace virn {
namespace {

// Fills the whole screen with colours 0..15 in a pattern, draws the border and the title.
void paintEverything(testing::Session& s) {
    // As 7 and 16 share no factor, any 16 neighbours in a row hold every colour once, including 0
    // and 15.
    for (int y = 0; y < s.screen.height(); ++y)
        for (int x = 0; x < s.screen.width(); ++x) s.screen.setPixel(x, y, (x * 7 + y * 3) % 16);
    // Border and title come after the pattern, which would otherwise paint over them.
    drawArenaBorder(s.state, s.screen);
    drawTitleHeader(s.state, s.screen);
}

TEST(Cleanser, LowersEveryCellOnceAndNothingElse) {
    for (int mode : {19, 18}) {
        testing::Session s(mode);
        paintEverything(s);
        // The pass changes pixels in place, so the comparison needs a copy taken first.
        const std::vector<std::uint8_t> before(s.screen.pixels(),
                                               s.screen.pixels() + s.screen.width() * s.screen.height());
        cleanserPass(s.state, s.screen);
        const Arena& a = s.state.arena;
        int wrong = 0;
        for (int y = 0; y < s.screen.height(); ++y)
            for (int x = 0; x < s.screen.width(); ++x) {
                const int was = before[std::size_t(y) * s.screen.width() + x];
                // The comparisons are strict: the border's own rows and columns are not cells and
                // must keep their colours.
                const bool cell = x > a.left && x < a.right && y > a.top && y < a.bottom;
                // Colour 0 stays 0 instead of wrapping round; 15 becomes 14.
                const int expected = cell ? (was > 0 ? was - 1 : 0) : was;
                // Every mismatch is counted, but only the first four are reported one by one.
                if (s.screen.pixel(x, y) != expected && ++wrong < 5)
                    ADD_FAILURE() << "mode " << mode << " pixel " << x << "," << y << " was " << was;
            }
        EXPECT_EQ(wrong, 0) << "mode " << mode;
        EXPECT_EQ(s.text(1), "*** VIRN ***");
    }
}

TEST(Cleanser, RepeatedPassesEmptyTheArena) {
    testing::Session s;
    s.screen.fillBox(100, 100, 120, 120, 15);
    s.screen.setPixel(200, 200, 1);
    cleanserPass(s.state, s.screen);
    EXPECT_EQ(s.screen.pixel(200, 200), 0);
    EXPECT_EQ(s.screen.pixel(110, 110), 14);
    // With the pass above this makes 21: colour 15 reaches 0 after 15, and the other six show that
    // an emptied cell stays empty.
    for (int i = 0; i < 20; ++i) cleanserPass(s.state, s.screen);
    EXPECT_EQ(s.screen.pixel(110, 110), 0);
    EXPECT_EQ(s.screen.pixel(200, 200), 0);
}

}  // namespace
}  // namespace virn
