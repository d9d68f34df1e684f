// The window's picture drawn in software for the page's canvas: colours one to one at the whole
// view, the arena zoomed under unscaled text rows, and the ants' marks cut to the arena.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/view_picture.h"

namespace virn {
namespace {

struct ViewPictureTest : ::testing::Test {
    Screen screen;
    std::uint32_t colours[256];
    std::vector<std::uint32_t> out;
    ViewPictureTest() {
        screen.setSize(800, 600);
        canvasColours(colours);
        out.assign(800 * 600, 0);
    }
    std::uint32_t at(int x, int y) const { return out[std::size_t(y) * 800 + x]; }
};

TEST_F(ViewPictureTest, ColoursAreThePalettesAsACanvasHoldsThem) {
    EXPECT_EQ(colours[0], 0xFF000000u);
    EXPECT_EQ(colours[1], 0xFFAA0000u);   // blue: red 0, green 0, blue 0xAA in memory order
    EXPECT_EQ(colours[14], 0xFF55FFFFu);  // yellow
    EXPECT_EQ(colours[17], colours[1]);
}

TEST_F(ViewPictureTest, TheWholeViewIsThePixelsOneToOne) {
    screen.setPixel(0, 0, 15);
    screen.setPixel(799, 599, 4);
    drawView(screen, wholeView(arenaAreaOf(800, 600)), MarkShapes{}, colours, out.data());
    EXPECT_EQ(at(0, 0), colours[15]);
    EXPECT_EQ(at(799, 599), colours[4]);
    EXPECT_EQ(at(400, 300), colours[0]);
}

TEST_F(ViewPictureTest, ZoomedTheArenaGrowsUnderTheTextRowsAndTheMarksStayInIt) {
    screen.setPixel(0, 32, 2);  // the arena's corner
    screen.setPixel(1, 30, 15); // a text row's pixel, just above the arena
    // Heading up: one ant in the corner, one inside, one out of view; zoomed 4x about the corner.
    const AntMark ants[] = {{0, 32, 0}, {3, 33, 0}, {300, 500, 1}};
    WindowView window;
    window.setAntSource([&](AntMark* marks, int) { return std::copy(ants, ants + 3, marks) - marks; });
    window.reset(800, 600);
    window.pointerMoved(0, 32);
    window.wheel(3);
    window.readAnts();
    ASSERT_EQ(window.view(), (ArenaView{4, 0, 32}));
    auto shapes = std::make_unique<MarkShapes>();
    window.markShapes(*shapes);
    drawView(screen, window.view(), *shapes, colours, out.data());
    EXPECT_EQ(at(1, 30), colours[15]);  // the text rows as they are: the corner ant's rings stop at the arena
    EXPECT_EQ(at(3, 35), colours[2]);   // the corner pixel as a 4 x 4 block, below its wedge
    // The inner ant's block starts at (12, 36): a black ring two pixels out, the mark ring one
    // out, the wedge in the two top lines, narrowing to the middle two pixels at the top edge.
    EXPECT_EQ(at(10, 38), 0xFF000000u);
    EXPECT_EQ(at(11, 38), canvasMarkColour());
    EXPECT_EQ(at(12, 36), colours[0]);
    EXPECT_EQ(at(13, 36), canvasMarkColour());
    EXPECT_EQ(at(12, 37), canvasMarkColour());
    EXPECT_EQ(at(12, 38), colours[0]);  // the cell's own colour shows below the wedge
}

}  // namespace
}  // namespace virn
