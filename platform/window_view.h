// The window's view as the mouse moves it: the wheel zooms about the pointer, the left button
// drags and clicks, a double click or the middle button shows the whole picture again, the right
// button starts and ends following an ant; and where the ants' marks go over the zoomed picture.
// Free of SDL, so that it is tested headless; the window turns its events into these calls.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/view.h"

namespace virn {

// `other`: a side button, which only tells where the pointer is.
enum class MouseButton { left, middle, right, other };

// The ants' marks in window pixels: each ant's block framed by a black ring with a ring in the
// mark colour inside it, both around the block so that the cell's own colour still shows, and the
// half of the block the ant faces filled by a wedge in the mark colour.
struct MarkShapes {
    Span outerFrames[maxAntMarks];
    Span innerFrames[maxAntMarks];
    Span wedges[maxAntMarks * maxWedgeSpans];
    int frames = 0, wedgeCount = 0;
};

// The marks of `count` ants over `view` of `area`; none below minMarkedFactor.
void markShapesOf(const ArenaView& view, const ViewArea& area, const AntMark* marks, int count, MarkShapes& shapes);

// The window's picture at `view` drawn into `frame`, width x height palette indices like the
// screen's `pixels`: the text rows above the area as they are, the area zoomed, and the marks'
// frames in colour 0 and `markColour` and their wedges in `markColour`, cut to the area, in the
// order the window draws them. For pictures of what the window shows (animations).
void drawViewFrame(const std::uint8_t* pixels, int width, int height, const ArenaView& view, const MarkShapes& shapes,
                   std::uint8_t markColour, std::uint8_t* frame);

class WindowView {
public:
    // Where the ants of the run or replay on the screen are: fills up to `capacity` marks, returns
    // how many. May be empty: no ant is then marked or followed.
    using AntSource = std::function<int(AntMark* marks, int capacity)>;
    void setAntSource(AntSource ants) { ants_ = std::move(ants); }

    // A new screen mode: the whole picture, no drag, no ant followed, the pointer not known.
    void reset(int screenWidth, int screenHeight);

    // The pointer at window point (x, y), in screen coordinates. A drag that moves the pointer
    // ends following an ant and is no click.
    void pointerMoved(int x, int y);
    void pointerLeft() { pointerOver_ = false; }
    // The wheel turned `steps` away from the user zooms in about the pointer, over the arena only.
    void wheel(int steps);
    // A button pressed or released at (x, y); `clicks` counts the quick presses of a double click.
    // Returns true, with the screen pixel, when the release ends a left click (press and release
    // on one pixel, the picture not dragged) pressed while `clicksWanted`.
    bool button(MouseButton which, bool down, int clicks, int x, int y, bool clicksWanted, int& clickX,
                int& clickY);
    // The dialogue stopped asking for clicks: the press held now will make none.
    void dropPendingClick() { clickPending_ = false; }

    // Takes in where the ants are now, and keeps the followed one in the middle while zoomed
    // (following ends with its run); at each frame.
    void readAnts();
    void followAnt();

    const ArenaView& view() const { return view_; }
    const ViewArea& area() const { return area_; }
    int followedAnt() const { return followed_; }
    // The screen pixel under the pointer; false while the pointer is not over the arena.
    bool pointerPixel(int& x, int& y) const;
    // True when the view or the marks over it moved since the picture was last drawn.
    bool moved() const { return moved_; }
    void drawn() { moved_ = false; }
    // The marks as they are now; none below minMarkedFactor.
    void markShapes(MarkShapes& shapes) const;

private:
    bool pixelAt(int x, int y, int& pixelX, int& pixelY) const;
    void setView(const ArenaView& view);
    void showWhole();
    void toggleFollowing();
    void leftButton(bool down, int clicks, int x, int y, bool clicksWanted, bool& clicked, int& clickX,
                    int& clickY);

    int screenWidth_ = 0, screenHeight_ = 0;
    ViewArea area_;
    ArenaView view_;
    bool moved_ = false;
    bool pointerOver_ = false;  // over the arena, at (pointerX_, pointerY_) in screen coordinates
    int pointerX_ = 0, pointerY_ = 0;
    bool dragging_ = false;
    int dragX_ = 0, dragY_ = 0;  // where the drag began
    ArenaView dragStart_;
    bool clickPending_ = false;  // the left button is down and has not dragged
    int pressX_ = 0, pressY_ = 0;  // the pixel it went down on

    AntSource ants_;
    AntMark marks_[maxAntMarks];  // the ants as last read, drawn from zoom minMarkedFactor up
    AntMark incoming_[maxAntMarks];
    int markCount_ = 0;
    int followed_ = 0;  // the number of the ant the view follows, 0 for none
};

}  // namespace virn
