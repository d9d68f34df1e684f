// The zoom and pan arithmetic of the window's view.
#include "platform/view.h"

#include <algorithm>

namespace virn {

namespace {

int factorIndex(int factor) {
    for (std::size_t i = 0; i < zoomFactors.size(); ++i)
        if (zoomFactors[i] >= factor) return int(i);
    return int(zoomFactors.size()) - 1;
}

}  // namespace

ViewArea arenaAreaOf(int screenWidth, int screenHeight) {
    return {0, textRowsHeight, screenWidth, std::max(0, screenHeight - textRowsHeight)};
}

ArenaView wholeView(const ViewArea& area) { return {1, area.x, area.y}; }

int shownWidth(const ArenaView& view, const ViewArea& area) {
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
    view.factor = steppedFactor(view.factor, 0);
    view.left = std::clamp(view.left, area.x, area.x + area.width - shownWidth(view, area));
    view.top = std::clamp(view.top, area.y, area.y + area.height - shownHeight(view, area));
    return view;
}

bool overArea(const ViewArea& area, int x, int y) {
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

void pixelUnder(const ArenaView& view, const ViewArea& area, int x, int y, int& pixelX, int& pixelY) {
    pixelX = view.left + (x - area.x) / view.factor;
    pixelY = view.top + (y - area.y) / view.factor;
}

ArenaView zoomedAbout(const ArenaView& view, const ViewArea& area, int x, int y, int steps) {
    int pixelX = 0, pixelY = 0;
    pixelUnder(view, area, x, y, pixelX, pixelY);
    ArenaView zoomed{steppedFactor(view.factor, steps), 0, 0};
    zoomed.left = pixelX - (x - area.x) / zoomed.factor;
    zoomed.top = pixelY - (y - area.y) / zoomed.factor;
    return clampedView(zoomed, area);
}

ArenaView draggedBy(const ArenaView& start, const ViewArea& area, int dx, int dy) {
    ArenaView moved = start;
    // Whole pixels only, rounded towards zero: a drag moves the same either way.
    moved.left = start.left - dx / start.factor;
    moved.top = start.top - dy / start.factor;
    return clampedView(moved, area);
}

}  // namespace virn
