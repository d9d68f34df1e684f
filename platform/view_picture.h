// The picture a window shows, drawn in software into 32-bit pixels: the screen's palette indices
// as colours, the arena zoomed through the view, and the ants' marks over it. For a page's canvas,
// whose pixels are bytes red, green, blue, alpha in memory.
#pragma once

#include <cstdint>

#include "platform/screen.h"
#include "platform/view.h"
#include "platform/window_view.h"

namespace virn {

// The palette's colours as a canvas holds them, one word a palette index (0 to 255: 16 repeated).
void canvasColours(std::uint32_t colours[256]);
// The mark colour (a yellow green that differs from all sixteen) and its black edge, likewise.
std::uint32_t canvasMarkColour();

// Rows `first` to `last` of the screen into `out` (width x height words), one pixel a pixel.
void drawRows(const Screen& screen, const std::uint32_t colours[256], std::uint32_t* out, int first, int last);

// The whole picture through the view: the text rows as they are, the arena zoomed with square
// pixels, and the ants' marks over it (the rings as outlines, the wedges filled), cut to the arena.
void drawView(const Screen& screen, const ArenaView& view, const MarkShapes& marks, const std::uint32_t colours[256],
              std::uint32_t* out);

}  // namespace virn
