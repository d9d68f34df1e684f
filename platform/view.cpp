// The zoom and pan arithmetic of the window's view.
#include "platform/view.h"

#include <algorithm>

namespace virn {

namespace {

// Finds the first table entry not smaller than the factor: 5 gives index 4, the entry 6. Anything
// above 16 gives the last index, anything below 1 the first.
int factorIndex(int factor) {
    for (std::size_t i = 0; i < zoomFactors.size(); ++i)
        if (zoomFactors[i] >= factor) return int(i);
    return int(zoomFactors.size()) - 1;
}

}  // namespace

ViewArea arenaAreaOf(int screenWidth, int screenHeight) {
    // A 640 x 480 screen gives an area 448 high starting at row 32. A screen lower than the text
    // rows gives height 0, not a negative one.
    return {0, textRowsHeight, screenWidth, std::max(0, screenHeight - textRowsHeight)};
}

ArenaView wholeView(const ViewArea& area) { return {1, area.x, area.y}; }

int shownWidth(const ArenaView& view, const ViewArea& area) {
    // Rounded up so that a partly visible block counts: 640 wide at factor 3 shows 214 pixels, the
    // last one cut. The factor must not be 0.
    return std::min(area.width, (area.width + view.factor - 1) / view.factor);
}

int shownHeight(const ArenaView& view, const ViewArea& area) {
    return std::min(area.height, (area.height + view.factor - 1) / view.factor);
}

int steppedFactor(int factor, int steps) {
    const int last = int(zoomFactors.size()) - 1;
    return zoomFactors[std::size_t(std::clamp(factorIndex(factor) + steps, 0, last))];
}

ArenaView clampedView(ArenaView view, const ViewArea& area) {
    // A step of 0 snaps the factor to a table entry. This comes first because the limits below
    // depend on the factor: 640 wide at factor 4 shows 160 pixels, so left may run from 0 to 480.
    view.factor = steppedFactor(view.factor, 0);
    view.left = std::clamp(view.left, area.x, area.x + area.width - shownWidth(view, area));
    view.top = std::clamp(view.top, area.y, area.y + area.height - shownHeight(view, area));
    return view;
}

bool overArea(const ViewArea& area, int x, int y) {
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

void pixelUnder(const ArenaView& view, const ViewArea& area, int x, int y, int& pixelX, int& pixelY) {
    // Division truncates towards zero, so a point left of or above the area would land on the
    // wrong pixel; hence the point must lie over it.
    pixelX = view.left + (x - area.x) / view.factor;
    pixelY = view.top + (y - area.y) / view.factor;
}

ArenaView zoomedAbout(const ArenaView& view, const ViewArea& area, int x, int y, int steps) {
    int pixelX = 0, pixelY = 0;
    pixelUnder(view, area, x, y, pixelX, pixelY);
    ArenaView zoomed{steppedFactor(view.factor, steps), 0, 0};
    // Solves pixelUnder for the corner. From factor 1 with left 0, one step in at x = 300 gives
    // left 300 - 150 = 150, and 150 + 300 / 2 is pixel 300 again.
    zoomed.left = pixelX - (x - area.x) / zoomed.factor;
    zoomed.top = pixelY - (y - area.y) / zoomed.factor;
    return clampedView(zoomed, area);
}

// Works from the view at the start of the drag with the whole distance since then, so the
// remainders lost in division do not add up over many small moves.
ArenaView draggedBy(const ArenaView& start, const ViewArea& area, int dx, int dy) {
    ArenaView moved = start;
    // Whole pixels only, rounded towards zero: a drag moves the same either way.
    moved.left = start.left - dx / start.factor;
    moved.top = start.top - dy / start.factor;
    return clampedView(moved, area);
}

int nearestAnt(const AntMark* marks, int count, int x, int y) {
    int nearest = -1;
    long best = 0;
    for (int i = 0; i < count; ++i) {
        const long dx = marks[i].x - x, dy = marks[i].y - y;
        const long distance = dx * dx + dy * dy;
        // The strict comparison keeps the earlier of two equally near marks.
        if (nearest < 0 || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}

ArenaView centredOn(const ArenaView& view, const ViewArea& area, int x, int y) {
    return clampedView({view.factor, x - shownWidth(view, area) / 2, y - shownHeight(view, area) / 2}, area);
}

bool blockAt(const ArenaView& view, const ViewArea& area, int x, int y, int& left, int& top) {
    // The reverse of pixelUnder. Both results are set even when the function returns false.
    left = area.x + (x - view.left) * view.factor;
    top = area.y + (y - view.top) * view.factor;
    constexpr int frame = 2;
    return left + view.factor + frame > area.x && left - frame < area.x + area.width &&
           top + view.factor + frame > area.y && top - frame < area.y + area.height;
}

int headingWedge(int factor, int heading, Span* spans) {
    const int lines = std::min(factor / 2, maxWedgeSpans);
    for (int r = 0; r < lines; ++r) {
        // Line r from the block's edge the ant faces: the 2r + 2 pixels about the middle.
        const int from = factor / 2 - 1 - r, length = 2 * r + 2;
        // Headings 0 and 3 count lines from the block's top or left edge, 1 and 2 from the far
        // edge. Factor 4 heading right gives {3, 1, 1, 2}, then {2, 0, 1, 4}.
        const int along = heading == 0 || heading == 3 ? r : factor - 1 - r;
        if (heading == 0 || heading == 2) spans[r] = {from, along, length, 1};
        else spans[r] = {along, from, 1, length};
    }
    return lines;
}

}  // namespace virn
