// The window's view as the mouse moves it, the ants' marks over it, and the view drawn as a frame.
#include "platform/window_view.h"

#include <algorithm>
#include <cstring>

namespace virn {

void WindowView::reset(int screenWidth, int screenHeight) {
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    area_ = arenaAreaOf(screenWidth, screenHeight);
    view_ = wholeView(area_);
    dragging_ = false;
    clickPending_ = false;
    followed_ = 0;
    pointerOver_ = false;  // its position was in the old mode's pixels; the next motion tells
}

// The texture holds the whole screen whatever the view, so a new view is only drawn again.
void WindowView::setView(const ArenaView& view) {
    if (view == view_) return;
    view_ = view;
    moved_ = true;
}

void WindowView::showWhole() {
    followed_ = 0;
    setView(wholeView(area_));
}

// The screen pixel shown at the window point (x, y): through the view over the arena, as it is
// over the text rows; false off the picture.
bool WindowView::pixelAt(int x, int y, int& pixelX, int& pixelY) const {
    if (x < 0 || y < 0 || x >= screenWidth_ || y >= screenHeight_) return false;
    pixelX = x;
    pixelY = y;
    if (overArea(area_, x, y)) pixelUnder(view_, area_, x, y, pixelX, pixelY);
    return true;
}

bool WindowView::pointerPixel(int& x, int& y) const {
    if (!pointerOver_) return false;
    pixelUnder(view_, area_, pointerX_, pointerY_, x, y);
    return true;
}

void WindowView::pointerMoved(int x, int y) {
    pointerX_ = x;
    pointerY_ = y;
    pointerOver_ = overArea(area_, x, y);
    if (!dragging_) return;
    if (x != dragX_ || y != dragY_) followed_ = 0;
    const ArenaView dragged = draggedBy(dragStart_, area_, x - dragX_, y - dragY_);
    int pixelX = 0, pixelY = 0;
    if (!(dragged == view_) || !pixelAt(x, y, pixelX, pixelY) || pixelX != pressX_ || pixelY != pressY_)
        clickPending_ = false;
    setView(dragged);
}

void WindowView::wheel(int steps) {
    if (pointerOver_) setView(zoomedAbout(view_, area_, pointerX_, pointerY_, steps));
}

// Each button but a plain left click ends following.
bool WindowView::button(MouseButton which, bool down, int clicks, int x, int y, bool clicksWanted, int& clickX,
                        int& clickY) {
    pointerMoved(x, y);
    bool clicked = false;
    if (which == MouseButton::middle && down) showWhole();
    else if (which == MouseButton::right && down) toggleFollowing();
    else if (which == MouseButton::left) leftButton(down, clicks, x, y, clicksWanted, clicked, clickX, clickY);
    return clicked;
}

// A press and a release on the same pixel with no drag between is a click; the second press of a
// double click is none.
void WindowView::leftButton(bool down, int clicks, int x, int y, bool clicksWanted, bool& clicked, int& clickX,
                            int& clickY) {
    const bool twice = down && clicks >= 2;
    int pixelX = 0, pixelY = 0;
    const bool onPicture = pixelAt(x, y, pixelX, pixelY);
    if (!down && clickPending_ && onPicture && pixelX == pressX_ && pixelY == pressY_) {
        clicked = true;
        clickX = pixelX;
        clickY = pixelY;
    }
    clickPending_ = down && !twice && onPicture && clicksWanted;
    pressX_ = pixelX;
    pressY_ = pixelY;
    dragging_ = down && !twice;
    if (twice) showWhole();
    dragX_ = x;
    dragY_ = y;
    dragStart_ = view_;
}

// The end of following, or following the ant nearest the pointer.
void WindowView::toggleFollowing() {
    if (followed_ != 0) {
        followed_ = 0;
        return;
    }
    readAnts();
    int x = 0, y = 0;
    if (markCount_ == 0 || !pointerPixel(x, y)) return;
    followed_ = nearestAnt(marks_, markCount_, x, y) + 1;
    followAnt();
}

// The picture is drawn again when the ants' marks show and moved.
void WindowView::readAnts() {
    const int count = ants_ ? std::clamp(ants_(incoming_, maxAntMarks), 0, maxAntMarks) : 0;
    if (count == markCount_ && std::equal(incoming_, incoming_ + count, marks_)) return;
    std::copy(incoming_, incoming_ + count, marks_);
    if (view_.factor >= minMarkedFactor && (count > 0 || markCount_ > 0)) moved_ = true;
    markCount_ = count;
}

void WindowView::followAnt() {
    if (followed_ == 0) return;
    if (followed_ > markCount_) {
        followed_ = 0;
        return;
    }
    const AntMark& ant = marks_[followed_ - 1];
    if (view_.factor > 1) setView(centredOn(view_, area_, ant.x, ant.y));
}

void WindowView::markShapes(MarkShapes& shapes) const { markShapesOf(view_, area_, marks_, markCount_, shapes); }

void markShapesOf(const ArenaView& view, const ViewArea& area, const AntMark* marks, int count, MarkShapes& shapes) {
    shapes.frames = shapes.wedgeCount = 0;
    if (view.factor < minMarkedFactor) return;
    const int f = view.factor;
    for (int i = 0; i < std::min(count, maxAntMarks); ++i) {
        int left = 0, top = 0;
        if (!blockAt(view, area, marks[i].x, marks[i].y, left, top)) continue;
        shapes.outerFrames[shapes.frames] = {left - 2, top - 2, f + 4, f + 4};
        shapes.innerFrames[shapes.frames] = {left - 1, top - 1, f + 2, f + 2};
        ++shapes.frames;
        Span spans[maxWedgeSpans];
        const int n = headingWedge(f, marks[i].heading, spans);
        for (int k = 0; k < n; ++k)
            shapes.wedges[shapes.wedgeCount++] = {left + spans[k].x, top + spans[k].y, spans[k].width, spans[k].height};
    }
}

namespace {

// Rectangles' pixels in one colour, cut to the area: their outlines alone, or filled.
void paintSpans(std::uint8_t* frame, int width, const ViewArea& area, const Span* spans, int count, std::uint8_t colour,
                bool filled) {
    for (int i = 0; i < count; ++i) {
        const Span& r = spans[i];
        for (int y = std::max(r.y, area.y); y < std::min(r.y + r.height, area.y + area.height); ++y)
            for (int x = std::max(r.x, area.x); x < std::min(r.x + r.width, area.x + area.width); ++x)
                if (filled || y == r.y || y == r.y + r.height - 1 || x == r.x || x == r.x + r.width - 1)
                    frame[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour;
    }
}

}  // namespace

void drawViewFrame(const std::uint8_t* pixels, int width, int height, const ArenaView& view, const MarkShapes& shapes,
                   std::uint8_t markColour, std::uint8_t* frame) {
    const ViewArea area = arenaAreaOf(width, height);
    std::memcpy(frame, pixels, std::size_t(width) * std::size_t(area.y));
    for (int y = area.y; y < area.y + area.height; ++y) {
        const std::uint8_t* source = pixels + std::size_t(view.top + (y - area.y) / view.factor) * std::size_t(width);
        std::uint8_t* target = frame + std::size_t(y) * std::size_t(width);
        for (int x = area.x; x < area.x + area.width; ++x) target[x] = source[view.left + (x - area.x) / view.factor];
    }
    paintSpans(frame, width, area, shapes.outerFrames, shapes.frames, 0, false);
    paintSpans(frame, width, area, shapes.innerFrames, shapes.frames, markColour, false);
    paintSpans(frame, width, area, shapes.wedges, shapes.wedgeCount, markColour, true);
}

}  // namespace virn
