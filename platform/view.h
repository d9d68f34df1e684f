// The window's view of the arena: a whole zoom factor and the part of the screen it shows, with
// the arithmetic of zooming about the pointer, panning, following an ant and marking the ants.
// Pure: no SDL, no state of the program.
#pragma once

#include <array>
#include <cstdint>

namespace virn {

// The part of the screen that zooms: everything below the two text rows.
struct ViewArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// The text rows stay on top, unscaled.
inline constexpr int textRowsHeight = 32;
ViewArea arenaAreaOf(int screenWidth, int screenHeight);

inline constexpr std::array<int, 8> zoomFactors = {1, 2, 3, 4, 6, 8, 12, 16};

// Screen pixel (left, top) is drawn at the area's top-left corner, each pixel as a block of
// factor x factor window pixels.
struct ArenaView {
    int factor = 1;
    int left = 0, top = 0;
    bool operator==(const ArenaView&) const = default;
};

// The whole area at factor 1.
ArenaView wholeView(const ViewArea& area);
// Screen pixels shown across and down: enough to cover the area, never more than it has.
int shownWidth(const ArenaView& view, const ViewArea& area);
int shownHeight(const ArenaView& view, const ViewArea& area);
// The factor `steps` places up (positive) or down the table from `factor`, held at its ends.
int steppedFactor(int factor, int steps);
// The view kept inside the area, so that only screen pixels of the area are shown.
ArenaView clampedView(ArenaView view, const ViewArea& area);
// True when the window point (x, y), in unscaled screen coordinates, lies over the area.
bool overArea(const ViewArea& area, int x, int y);
// The screen pixel drawn under the window point (x, y), a point over the area.
void pixelUnder(const ArenaView& view, const ViewArea& area, int x, int y, int& pixelX, int& pixelY);
// Zoomed `steps` factors about the window point (x, y): the pixel under it stays under it, as far
// as the area's edges allow.
ArenaView zoomedAbout(const ArenaView& view, const ViewArea& area, int x, int y, int steps);
// The view a drag of (dx, dy) window pixels makes of the view where the drag began: the picture
// follows the pointer.
ArenaView draggedBy(const ArenaView& start, const ViewArea& area, int dx, int dy);

// An ant as the window sees it: its cell (a screen pixel) and its heading, 0 up, 1 right, 2 down,
// 3 left.
struct AntMark {
    int x = 0, y = 0, heading = 0;
    bool operator==(const AntMark&) const = default;
};
// More than the program ever has: the window's table of marks is this size, allocated once.
inline constexpr int maxAntMarks = 256;
// From this factor up each ant's cell is outlined and its heading shown.
inline constexpr int minMarkedFactor = 4;
// The marks' colour as 0xRRGGBB: the colour farthest from all sixteen of the palette (a yellow
// green), framed in black, so that a mark shows on every colour.
inline constexpr std::uint32_t antMarkColour = 0xAAD700;

// The index of the mark nearest the screen pixel (x, y), the first of equals; -1 when there is none.
int nearestAnt(const AntMark* marks, int count, int x, int y);
// The view at the same factor with the screen pixel (x, y) in the middle of the area, as far as
// the area's edges allow.
ArenaView centredOn(const ArenaView& view, const ViewArea& area, int x, int y);
// The window point where the block of screen pixel (x, y) starts; false when no part of the
// block (nor of a frame two window pixels wide around it) can be seen in the area.
bool blockAt(const ArenaView& view, const ViewArea& area, int x, int y, int& left, int& top);

// A rectangle of window pixels, relative to the corner of a pixel's block.
struct Span {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Span&) const = default;
};
inline constexpr int maxWedgeSpans = 8;  // half of the largest factor
// The heading's wedge in a block of `factor` window pixels: the half of the block the ant faces,
// narrowing to the two middle pixels at the block's edge, as one span per line across it.
// Fills `spans` (maxWedgeSpans of them at most) and returns how many.
int headingWedge(int factor, int heading, Span* spans);

}  // namespace virn
