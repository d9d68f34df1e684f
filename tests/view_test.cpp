// The window view's arithmetic: factor steps, zooming about the pointer, dragging, the view kept
// inside the arena of an 800 x 600 screen, following an ant and the shape of the ants' marks.
#include <gtest/gtest.h>

#include <vector>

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

TEST(ViewTest, TheNearestAntIsTheFirstOfEquals) {
    const AntMark marks[] = {{100, 100, 0}, {200, 100, 1}, {150, 300, 2}};
    const struct {
        int x, y, count, nearest;
    } cases[] = {
        {100, 100, 3, 0}, {190, 90, 3, 1}, {150, 250, 3, 2}, {150, 100, 3, 0},  // halfway: the first
        {799, 599, 3, 2}, {150, 100, 1, 0}, {400, 300, 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestAnt(marks, c.count, c.x, c.y), c.nearest) << c.x << " " << c.y;
}

// The followed ant's block sits in the middle of the area, or as near it as the edges allow.
TEST(ViewTest, FollowingCentresTheAntWithinTheArena) {
    const struct {
        int factor, x, y;
        ArenaView expected;
    } cases[] = {
        {8, 400, 300, {8, 350, 265}},   // 100 x 71 shown: its block at window 400, 312
        {16, 401, 299, {16, 376, 281}}, // 50 x 36 shown
        {8, 3, 40, {8, 0, 32}},         // held at the top-left edges
        {8, 797, 598, {8, 700, 529}},   // and at the bottom-right ones
        {1, 400, 300, {1, 0, 32}},      // the whole picture stays whole
    };
    for (const auto& c : cases) {
        const ArenaView view = centredOn({c.factor, 123, 45}, area, c.x, c.y);
        EXPECT_EQ(view, c.expected) << c.factor << " " << c.x << " " << c.y;
        EXPECT_TRUE(c.x >= view.left && c.x < view.left + shownWidth(view, area));
        EXPECT_TRUE(c.y >= view.top && c.y < view.top + shownHeight(view, area));
    }
    int left = 0, top = 0;
    ASSERT_TRUE(blockAt({8, 350, 265}, area, 400, 300, left, top));
    EXPECT_EQ(left, 400);
    EXPECT_EQ(top, 312);
}

TEST(ViewTest, ABlockIsSeenWhileItOrItsFrameReachesTheArea) {
    const ArenaView view{8, 350, 265};  // pixels 350..449 x 265..335 shown
    const struct {
        int x, y;
        bool seen;
    } cases[] = {
        {350, 265, true}, {449, 335, true}, {349, 300, true}, {450, 300, true},  // just outside: its frame shows
        {348, 300, false}, {451, 300, false}, {400, 263, false}, {400, 337, false},
    };
    for (const auto& c : cases) {
        int left = 0, top = 0;
        EXPECT_EQ(blockAt(view, area, c.x, c.y, left, top), c.seen) << c.x << " " << c.y;
    }
}

// The wedge fills the half of the block the ant faces, from two middle pixels at that edge to the
// whole width at the middle.
TEST(ViewTest, TheHeadingWedgePointsTheWayTheAntFaces) {
    const struct {
        int factor, heading;
        std::vector<Span> spans;
    } cases[] = {
        {4, 0, {{1, 0, 2, 1}, {0, 1, 4, 1}}},
        {4, 1, {{3, 1, 1, 2}, {2, 0, 1, 4}}},
        {4, 2, {{1, 3, 2, 1}, {0, 2, 4, 1}}},
        {4, 3, {{0, 1, 1, 2}, {1, 0, 1, 4}}},
        {8, 0, {{3, 0, 2, 1}, {2, 1, 4, 1}, {1, 2, 6, 1}, {0, 3, 8, 1}}},
        {6, 1, {{5, 2, 1, 2}, {4, 1, 1, 4}, {3, 0, 1, 6}}},
    };
    for (const auto& c : cases) {
        Span spans[maxWedgeSpans];
        const int n = headingWedge(c.factor, c.heading, spans);
        EXPECT_EQ(std::vector<Span>(spans, spans + n), c.spans) << c.factor << " " << c.heading;
    }
    Span spans[maxWedgeSpans];
    ASSERT_EQ(headingWedge(16, 2, spans), maxWedgeSpans);
    EXPECT_EQ(spans[maxWedgeSpans - 1], (Span{0, 8, 16, 1}));
}

}  // namespace
}  // namespace virn
