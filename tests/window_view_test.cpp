// The window's view as the mouse moves it, without a window: which presses and releases make a
// click for the dialogue, following an ant, and when the picture has to be drawn again.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window_view.h"

namespace virn {
namespace {

// The view of an 800 x 600 screen, zoomed `steps` factors about the window point (400, 300);
// two steps give factor 3, screen pixel (267, 211) at the arena's top-left corner.
WindowView viewZoomed(int steps) {
    WindowView view;
    view.reset(800, 600);
    // The pointer has to be placed between the reset and the wheel: a reset forgets it, and the
    // wheel does nothing without a position to zoom about.
    view.pointerMoved(400, 300);
    view.wheel(steps);
    return view;
}

// The click count matters for a press: 2 marks the second press of a double click, which must not
// reach the dialogue as another click.
struct MouseStep {
    enum Kind { press, release, move } kind;
    int x, y, clicks = 1;
};

// At factor 3 a screen pixel covers three window columns. Columns 403 and 404 both fall on pixel
// 401, so that small move keeps the click; 406 is a whole pixel further and turns the press into a
// drag, even though the release comes back to 403.
TEST(WindowViewTest, APressAndAReleaseOnOnePixelAreAClick) {
    const struct {
        const char* name;
        int zoomSteps;
        bool wanted;
        std::vector<MouseStep> steps;
        std::vector<std::pair<int, int>> clicks;  // the screen pixels clicked, in order
    } cases[] = {
        {"on the arena", 0, true, {{MouseStep::press, 400, 300}, {MouseStep::release, 400, 300}}, {{400, 300}}},
        {"not asked for", 0, false, {{MouseStep::press, 400, 300}, {MouseStep::release, 400, 300}}, {}},
        {"zoomed: the pixel under the pointer", 2, true,
         {{MouseStep::press, 403, 303}, {MouseStep::release, 403, 303}}, {{401, 301}}},
        {"zoomed: a move within the pixel", 2, true,
         {{MouseStep::press, 403, 303}, {MouseStep::move, 404, 303}, {MouseStep::release, 404, 303}}, {{401, 301}}},
        {"zoomed: a move that drags the picture", 2, true,
         {{MouseStep::press, 403, 303}, {MouseStep::move, 406, 303}, {MouseStep::release, 403, 303}}, {}},
        {"a move to another pixel and back", 0, true,
         {{MouseStep::press, 400, 300}, {MouseStep::move, 410, 300}, {MouseStep::release, 400, 300}}, {}},
        {"released off the picture", 0, true, {{MouseStep::press, 400, 300}, {MouseStep::release, 900, 300}}, {}},
        {"zoomed, on the text rows: the pixel as it is", 2, true,
         {{MouseStep::press, 100, 10}, {MouseStep::release, 100, 10}}, {{100, 10}}},
        {"a double click: the first click only", 0, true,
         {{MouseStep::press, 400, 300}, {MouseStep::release, 400, 300}, {MouseStep::press, 400, 300, 2},
          {MouseStep::release, 400, 300}},
         {{400, 300}}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh view, so a press left pending by one cannot complete a click in
        // the next.
        WindowView view = viewZoomed(c.zoomSteps);
        std::vector<std::pair<int, int>> clicks;
        for (const MouseStep& step : c.steps) {
            // No click can have these values, so a button call that returned true without filling
            // them in would show up in the comparison.
            int x = -1, y = -1;
            // A click is reported by the release, with the screen pixel in x and y; a press
            // returns false and is merely remembered.
            if (step.kind == MouseStep::move) view.pointerMoved(step.x, step.y);
            else if (view.button(MouseButton::left, step.kind == MouseStep::press, step.clicks, step.x, step.y, c.wanted,
                                 x, y))
                clicks.emplace_back(x, y);
        }
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
}

TEST(WindowViewTest, APressHeldWhenTheDialogueStopsAskingMakesNoClick) {
    WindowView view = viewZoomed(0);
    int x = 0, y = 0;
    view.button(MouseButton::left, true, 1, 400, 300, true, x, y);
    // Without this call the release below would be a click, as in the first case of the table
    // above, since it falls on the same pixel and clicks are wanted again.
    view.dropPendingClick();
    EXPECT_FALSE(view.button(MouseButton::left, false, 1, 400, 300, true, x, y));
}

TEST(WindowViewTest, FollowsTheNearestAntUntilItsRunEndsOrTheUserLetsGo) {
    std::vector<AntMark> ants = {{100, 100, 0}, {600, 400, 1}};
    WindowView view;
    // The source refers to the test's own vector, so a change to ants reaches the view at its next
    // reading.
    view.setAntSource([&](AntMark* marks, int capacity) {
        const int n = std::min<int>(capacity, int(ants.size()));
        std::copy(ants.begin(), ants.begin() + n, marks);
        return n;
    });
    view.reset(800, 600);
    int x = 0, y = 0;
    view.button(MouseButton::right, true, 1, 590, 395, false, x, y);
    // Ants are numbered from 1, leaving 0 for none: this is ants[1], about 11 pixels from the
    // click.
    EXPECT_EQ(view.followedAnt(), 2);
    EXPECT_EQ(view.view().factor, 1) << "unzoomed, the view stays whole";

    // No pointerMoved goes before this wheel; the right press is what has given the view a pointer
    // position.
    view.wheel(3);  // factor 4
    view.followAnt();
    ASSERT_TRUE(view.pointerPixel(x, y));
    // With the pointer at the middle of the arena's area, pointerPixel tells which screen pixel
    // the view is centred on.
    view.pointerMoved(view.area().x + view.area().width / 2, view.area().y + view.area().height / 2);
    ASSERT_TRUE(view.pointerPixel(x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(600, 400)) << "the ant in the middle";
    ants[1] = {620, 410, 1};
    // The order matters: readAnts fetches the new positions and followAnt then centres the view on
    // them. The pointer stays where it is, so the pixel under it changes because the view has
    // moved.
    view.readAnts();
    view.followAnt();
    view.pointerPixel(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(620, 410)) << "kept in the middle as it moves";

    ants.pop_back();  // its run ended
    view.readAnts();
    view.followAnt();
    EXPECT_EQ(view.followedAnt(), 0);

    const struct {
        const char* name;
        std::function<void(WindowView&)> letGo;
    } endings[] = {
        {"a second right click", [](WindowView& v) { int a, b; v.button(MouseButton::right, true, 1, 100, 100, false, a, b); }},
        {"the middle button", [](WindowView& v) { int a, b; v.button(MouseButton::middle, true, 1, 100, 100, false, a, b); }},
        {"a drag", [](WindowView& v) {
             int a, b;
             v.button(MouseButton::left, true, 1, 100, 100, false, a, b);
             v.pointerMoved(120, 100);
         }},
        {"a new screen mode", [](WindowView& v) { v.reset(640, 480); }},
    };
    // One view serves all the endings, so each round resets it and picks the ant up again. The
    // ASSERT matters here: if nothing were followed, the check after letGo would pass for no
    // reason.
    for (const auto& e : endings) {
        view.reset(800, 600);
        view.button(MouseButton::right, true, 1, 105, 105, false, x, y);
        ASSERT_EQ(view.followedAnt(), 1) << e.name;
        e.letGo(view);
        EXPECT_EQ(view.followedAnt(), 0) << e.name;
    }
}

TEST(WindowViewTest, MarksShowFromFactorFourAndTheirMovesAskForADrawing) {
    std::vector<AntMark> ants = {{400, 300, 1}, {5, 40, 0}};  // the second one outside the zoomed view
    WindowView view;
    view.setAntSource([&](AntMark* marks, int) {
        std::copy(ants.begin(), ants.end(), marks);
        return int(ants.size());
    });
    view.reset(800, 600);
    MarkShapes shapes;
    // The marks are read but not shown at factor 1, so they must not cause a drawing.
    view.readAnts();
    EXPECT_FALSE(view.moved()) << "unzoomed, the ants are not marked";
    view.markShapes(shapes);
    EXPECT_EQ(shapes.frames, 0);

    view.pointerMoved(400, 300);
    view.wheel(5);  // factor 8
    ASSERT_EQ(view.view().factor, 8);
    EXPECT_TRUE(view.moved());
    // Tells the view its present state is on the window; from here moved() stays false until
    // something visible changes.
    view.drawn();
    view.readAnts();
    EXPECT_FALSE(view.moved()) << "nothing moved";
    view.markShapes(shapes);
    // One frame for two ants: the one at (5, 40) lies outside the zoomed view and gets no shapes.
    // The ASSERT guards the array reads below.
    ASSERT_EQ(shapes.frames, 1);
    int left = 0, top = 0;
    ASSERT_TRUE(blockAt(view.view(), view.area(), 400, 300, left, top));
    // At factor 8 the ant's pixel is an 8 by 8 block. The inner frame lies one window pixel
    // outside it, 8 + 2 = 10 wide, and the outer frame two outside, 8 + 4 = 12 wide.
    EXPECT_EQ(shapes.innerFrames[0], (Span{left - 1, top - 1, 10, 10}));
    EXPECT_EQ(shapes.outerFrames[0], (Span{left - 2, top - 2, 12, 12}));
    EXPECT_EQ(shapes.wedgeCount, 4);
    EXPECT_EQ(shapes.wedges[0].x, left + 7) << "facing right: the wedge starts at the block's right edge";

    // The ant turns without leaving its pixel; the wedge shows the heading, so this alone has to
    // bring a new drawing.
    ants[0].heading = 2;
    view.readAnts();
    EXPECT_TRUE(view.moved());
}

TEST(WindowViewTest, ANewModeShowsTheWholePictureAndForgetsThePointer) {
    WindowView view = viewZoomed(3);
    ASSERT_EQ(view.view().factor, 4);
    view.reset(640, 480);
    EXPECT_EQ(view.view(), wholeView(arenaAreaOf(640, 480)));
    int x = 0, y = 0;
    EXPECT_FALSE(view.pointerPixel(x, y));
    // The reset dropped the pointer's position, so these steps have no point to zoom about and the
    // factor stays 1.
    view.wheel(2);
    EXPECT_EQ(view.view().factor, 1) << "the wheel waits for the pointer's next move";
}

}  // namespace
}  // namespace virn
