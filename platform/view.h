// The window's view of the arena: a whole zoom factor and the part of the screen it shows, with
// the arithmetic of zooming about the pointer and panning. Pure: no SDL, no state of the program.
#pragma once

#include <array>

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

}  // namespace virn
