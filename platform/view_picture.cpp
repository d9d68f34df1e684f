// The window's picture in software.
#include "platform/view_picture.h"

#include <algorithm>

namespace virn {

namespace {

// Red sits in the lowest byte, so on a little-endian machine, as WebAssembly is, the bytes lie in
// memory as red, green, blue, alpha. Alpha is always full.
constexpr std::uint32_t rgba(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return red | (green << 8) | (blue << 16) | 0xFF000000u;
}

constexpr std::uint32_t black = rgba(0, 0, 0);

// A rectangle filled, cut to the area.
void fill(std::uint32_t* out, int width, const ViewArea& area, int x, int y, int w, int h, std::uint32_t colour) {
    // For a rectangle wholly beside the area x1 comes out smaller than x0. The row loop copes with
    // the same case in y by not running.
    const int x0 = std::max(x, area.x), x1 = std::min(x + w, area.x + area.width);
    const int y0 = std::max(y, area.y), y1 = std::min(y + h, area.y + area.height);
    for (int row = y0; row < y1; ++row) {
        std::uint32_t* line = out + std::size_t(row) * width;
        // The larger of x0 and x1 makes such a range empty; std::fill must not be given an end
        // before its start.
        std::fill(line + x0, line + std::max(x0, x1), colour);
    }
}

// The outline of a rectangle one pixel wide, cut to the area.
void outline(std::uint32_t* out, int width, const ViewArea& area, int x, int y, int w, int h, std::uint32_t colour) {
    // Each side is cut on its own, so a frame that is half outside loses its hidden sides and gets
    // no false edge along the area's border.
    fill(out, width, area, x, y, w, 1, colour);
    fill(out, width, area, x, y + h - 1, w, 1, colour);
    fill(out, width, area, x, y, 1, h, colour);
    fill(out, width, area, x + w - 1, y, 1, h, colour);
}

// The wedges come after all the frames, so no frame of a neighbouring ant covers a wedge.
void drawMarks(const MarkShapes& marks, const ViewArea& area, int width, std::uint32_t* out) {
    const std::uint32_t mark = canvasMarkColour();
    for (int i = 0; i < marks.frames; ++i) {
        const Span& outer = marks.outerFrames[i];
        const Span& inner = marks.innerFrames[i];
        outline(out, width, area, outer.x, outer.y, outer.width, outer.height, black);
        outline(out, width, area, inner.x, inner.y, inner.width, inner.height, mark);
    }
    for (int i = 0; i < marks.wedgeCount; ++i) {
        const Span& wedge = marks.wedges[i];
        fill(out, width, area, wedge.x, wedge.y, wedge.width, wedge.height, mark);
    }
}

}  // namespace

void canvasColours(std::uint32_t colours[256]) {
    for (int i = 0; i < 256; ++i) {
        // The palette holds red in bits 16 to 23 and blue in the lowest byte, so the channels are
        // taken apart and packed again in the canvas's order. Index 17 gets colour 1.
        const std::uint32_t c = vgaPalette[i & 15];
        colours[i] = rgba((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
}

// The same colour as antMarkColour, 0xAAD700, packed as 0xFF00D7AA.
std::uint32_t canvasMarkColour() { return rgba(170, 215, 0); }

void drawRows(const Screen& screen, const std::uint32_t colours[256], std::uint32_t* out, int first, int last) {
    const int width = screen.width();
    // Both ends are included and cut to the screen; a last row before the first draws nothing.
    for (int y = std::max(first, 0); y <= std::min(last, screen.height() - 1); ++y) {
        const std::uint8_t* in = screen.pixels() + std::size_t(y) * width;
        std::uint32_t* row = out + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) row[x] = colours[in[x]];
    }
}

void drawView(const Screen& screen, const ArenaView& view, const MarkShapes& marks, const std::uint32_t colours[256],
              std::uint32_t* out) {
    const int width = screen.width();
    const ViewArea area = arenaAreaOf(width, screen.height());
    // At the whole view this is a plain copy through the palette, and it returns before the marks,
    // so any passed in are not drawn.
    if (view.factor == 1 && view.left == area.x && view.top == area.y) {
        drawRows(screen, colours, out, 0, screen.height() - 1);
        return;
    }
    drawRows(screen, colours, out, 0, std::min(textRowsHeight, screen.height()) - 1);
    const int f = view.factor;
    for (int y = area.y; y < area.y + area.height; ++y) {
        // Each source row serves f rows of the picture: with f = 3 and top 100, rows 32 to 34 show
        // 100 and row 35 shows 101. The limit keeps the read inside the screen.
        const int sourceY = std::min(view.top + (y - area.y) / f, screen.height() - 1);
        const std::uint8_t* in = screen.pixels() + std::size_t(sourceY) * width;
        std::uint32_t* row = out + std::size_t(y) * width;
        for (int x = area.x; x < area.x + area.width; ++x)
            row[x] = colours[in[std::min(view.left + (x - area.x) / f, width - 1)]];
    }
    // Drawn last, to lie over the zoomed pixels, and cut to the area, so the text rows stay as
    // drawn above.
    drawMarks(marks, area, width, out);
}

}  // namespace virn
