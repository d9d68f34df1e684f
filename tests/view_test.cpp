// The window view's arithmetic: factor steps, zooming about the pointer, dragging, and the view
// kept inside the arena of an 800 x 600 screen.
#include <gtest/gtest.h>

#include "platform/view.h"

namespace virn {
namespace {

const ViewArea area = arenaAreaOf(800, 600);  // x 0, y 32, 800 x 568

TEST(ViewTest, FactorsStepThroughTheTableAndHoldAtItsEnds) {
    const struct {
        int factor, steps, expected;
    } cases[] = {
        {1, 1, 2}, {1, 2, 3}, {4, 1, 6}, {6, 1, 8}, {8, 2, 16}, {16, 1, 16}, {12, 5, 16},
        {3, -1, 2}, {1, -1, 1}, {16, -7, 1}, {16, -20, 1}, {6, 0, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(steppedFactor(c.factor, c.steps), c.expected) << c.factor << " " << c.steps;
}

TEST(ViewTest, ZoomKeepsThePixelUnderThePointerWithinTheArena) {
    const ArenaView whole = wholeView(area);
    const struct {
        const char* name;
        ArenaView from;
        int x, y, steps;
        ArenaView expected;
        bool staysPut;  // the pixel under the pointer is the same after the zoom
    } cases[] = {
        {"centre, in once", whole, 400, 300, 1, {2, 200, 166}, true},
        {"centre, in twice", whole, 400, 300, 2, {3, 267, 211}, true},
        {"top-left corner", whole, 0, 32, 3, {4, 0, 32}, true},
        {"bottom-right corner", whole, 799, 599, 7, {16, 750, 564}, true},
        {"near the left edge", {2, 10, 100}, 5, 300, 1, {3, 11, 145}, true},
        {"out at the far corner: held at the edges", {16, 750, 564}, 0, 32, -1, {12, 733, 552}, false},
        {"out past the whole picture", {2, 400, 316}, 0, 32, -1, {1, 0, 32}, false},
        {"out from deep in", {16, 300, 200}, 400, 300, -2, {8, 275, 183}, true},
        {"odd factor at the right edge", {2, 400, 100}, 798, 100, 1, {3, 533, 112}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ArenaView zoomed = zoomedAbout(c.from, area, c.x, c.y, c.steps);
        EXPECT_EQ(zoomed.factor, c.expected.factor);
        EXPECT_EQ(zoomed.left, c.expected.left);
        EXPECT_EQ(zoomed.top, c.expected.top);
        int beforeX = 0, beforeY = 0, afterX = 0, afterY = 0;
        pixelUnder(c.from, area, c.x, c.y, beforeX, beforeY);
        pixelUnder(zoomed, area, c.x, c.y, afterX, afterY);
        EXPECT_EQ(beforeX == afterX && beforeY == afterY, c.staysPut) << afterX << " " << afterY;
        // Never a pixel outside the arena: the shown part lies inside the area.
        EXPECT_GE(zoomed.left, area.x);
        EXPECT_GE(zoomed.top, area.y);
        EXPECT_LE(zoomed.left + shownWidth(zoomed, area), area.x + area.width);
        EXPECT_LE(zoomed.top + shownHeight(zoomed, area), area.y + area.height);
    }
}

TEST(ViewTest, DragsFollowThePointerByWholePixelsAndStopAtTheEdges) {
    const ArenaView start{4, 200, 100};
    const struct {
        int dx, dy;
        int left, top;
    } cases[] = {
        {8, 0, 198, 100},     {-8, 4, 202, 99},     {3, -3, 200, 100},  // under a pixel: no move
        {10000, 0, 0, 100},   {-10000, 0, 600, 100},                    // 800 - 200 shown
        {0, 10000, 200, 32},  {0, -10000, 200, 458},                    // 32 + 568 - 142 shown
    };
    for (const auto& c : cases) {
        const ArenaView moved = draggedBy(start, area, c.dx, c.dy);
        EXPECT_EQ(moved.factor, 4);
        EXPECT_EQ(moved.left, c.left) << c.dx << " " << c.dy;
        EXPECT_EQ(moved.top, c.top) << c.dx << " " << c.dy;
    }
    EXPECT_EQ(draggedBy(wholeView(area), area, 50, 50), wholeView(area));  // the whole picture does not move
}

TEST(ViewTest, OnlyTheArenaBelowTheTextRowsIsUnderThePointer) {
    EXPECT_FALSE(overArea(area, 10, 31));
    EXPECT_TRUE(overArea(area, 0, 32));
    EXPECT_TRUE(overArea(area, 799, 599));
    EXPECT_FALSE(overArea(area, 800, 300));
    EXPECT_FALSE(overArea(area, 400, 600));
    EXPECT_FALSE(overArea(area, -1, 300));
}

}  // namespace
}  // namespace virn
