// What a window does with the program's hooks at its frame deadlines, the same for every window.
#include "platform/window_hooks.h"

namespace virn {

void followProgram(const WindowHooks& hooks, WindowView& view, TitleSpeed& speed, std::int64_t nanos) {
    view.readAnts();
    view.followAnt();
    if (hooks.moves) speed.sample(nanos, hooks.stepDelay ? hooks.stepDelay() : 0, hooks.moves());
}

TitleParts titleParts(const WindowHooks& hooks, const WindowTitle& title, const WindowView& view,
                      const TitleSpeed& speed, const Screen& screen) {
    TitleParts parts;
    parts.progress = title.progress();
    if (view.pointerPixel(parts.x, parts.y)) {
        parts.pointerOver = true;
        parts.colour = screen.pictureColour(parts.x, parts.y);  // the cell, not a cursor over it
        parts.zoom = view.view().factor;
    }
    parts.followedAnt = view.followedAnt();
    parts.highwayNote = hooks.highwayNote ? hooks.highwayNote() : "";
    parts.knowsDelay = bool(hooks.stepDelay);
    parts.delay = hooks.stepDelay ? hooks.stepDelay() : 0;
    parts.countsMoves = bool(hooks.moves);
    parts.measuredRate = speed.shown();
    return parts;
}

}  // namespace virn
