// Pixel field drawing and the text overlay painted into it.
#include "platform/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace virn {

namespace {
// One byte per pixel row, from the top down, with the highest bit as the leftmost pixel.
const std::uint8_t glyphTable[256][16] = {
#include "glyphs.inc"
};
}  // namespace

const std::uint8_t* glyph(unsigned char ch) { return glyphTable[ch]; }

// Printable ASCII counts as drawn, the blank included; codes 0 to 31 and 127 to 159 never do,
// whatever the table holds, and from 160 on a glyph needs at least one lit pixel.
bool fontDraws(unsigned char ch) {
    if (ch >= 32 && ch <= 126) return true;
    if (ch < 160) return false;
    const std::uint8_t* rows = glyphTable[ch];
    for (int r = 0; r < 16; ++r)
        if (rows[r] != 0) return true;
    return false;
}

std::string utf8FromLatin1(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            out.push_back(c);
        } else {
            // Latin-1 codes equal the Unicode code points, so two bytes are enough: 0xE9 becomes
            // 0xC3 0xA9.
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

const std::uint32_t vgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

void Screen::setSize(int width, int height) {
    width_ = width;
    height_ = height;
    pixels_.assign(std::size_t(width) * height, 0);
    cells_.assign(std::size_t(textColumns()) * textRows(), ' ');
    row_ = column_ = 1;
    touch();
}

void Screen::clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    std::fill(cells_.begin(), cells_.end(), ' ');
    row_ = column_ = 1;
    coveredCount_ = 0;
    touch();
}

// Replaces the earlier list, keeping at most maxCovered entries; the three arrays must hold as
// many values as are kept. The pixels themselves stay untouched: only pictureColour consults the
// list, and the first entry for a point wins.
void Screen::setCovered(const int* xs, const int* ys, const int* colours, int count) {
    coveredCount_ = std::clamp(count, 0, maxCovered);
    for (int i = 0; i < coveredCount_; ++i) covered_[i] = Covered{xs[i], ys[i], colours[i]};
}

int Screen::pictureColour(int x, int y) const {
    for (int i = 0; i < coveredCount_; ++i)
        if (covered_[i].x == x && covered_[i].y == y) return covered_[i].colour;
    return pixel(x, y);
}

// Bresenham's line with both end points drawn, in any direction. `dy` is kept negative so that one
// error term decides both steps: from (0,0) to (3,1) it starts at 3 - 1 = 2 and visits (0,0),
// (1,0), (2,1), (3,1).
void Screen::line(int x1, int y1, int x2, int y2, int colour) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        setPixel(x1, y1, colour);
        // Tested after drawing and before stepping, so a line whose ends coincide still sets its
        // one pixel.
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
    touch();
}

void Screen::box(int x1, int y1, int x2, int y2, int colour) {
    line(x1, y1, x2, y1, colour);
    line(x2, y1, x2, y2, colour);
    line(x2, y2, x1, y2, colour);
    line(x1, y2, x1, y1, colour);
}

// The corners may come in any order. The pixels are written directly, so the clipping here is what
// keeps the writes inside the picture; a box wholly outside leaves an empty range and paints
// nothing.
void Screen::fillBox(int x1, int y1, int x2, int y2, int colour) {
    int xa = std::max(std::min(x1, x2), 0), xb = std::min(std::max(x1, x2), width_ - 1);
    int ya = std::max(std::min(y1, y2), 0), yb = std::min(std::max(y1, y2), height_ - 1);
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) pixels_[std::size_t(y) * width_ + x] = std::uint8_t(colour);
    touch();
}

void Screen::locate(int row, int column) {
    // The inner max keeps the upper bound at 1 or more, since clamp needs its bounds in order even
    // when no text row fits.
    row_ = std::clamp(row, 1, std::max(textRows(), 1));
    column_ = std::clamp(column, 1, std::max(textColumns(), 1));
}

namespace {

// Each glyph row expanded to its eight pixel values, so that a cell is painted with 16 copies.
struct ExpandedGlyphs {
    std::uint8_t rows[256][16][8];
    ExpandedGlyphs() {
        // A row byte of 0xC0 becomes 15, 15 and six zeros.
        for (int ch = 0; ch < 256; ++ch)
            for (int gy = 0; gy < 16; ++gy)
                for (int gx = 0; gx < 8; ++gx) rows[ch][gy][gx] = (glyphTable[ch][gy] & (0x80 >> gx)) ? 15 : 0;
    }
};
const ExpandedGlyphs expandedGlyphs;

}  // namespace

// Row and column count from 1 and are not checked, so callers must pass a cell on the screen. The
// character and its pixels are stored together, which keeps row and characterAt in step with what
// was printed; the glyph's background overwrites any drawing beneath it with 0.
void Screen::paintCell(int r, int column, char ch) {
    cells_[std::size_t(r - 1) * textColumns() + (column - 1)] = ch;
    const auto& rows = expandedGlyphs.rows[static_cast<unsigned char>(ch)];
    std::uint8_t* out = pixels_.data() + std::size_t((r - 1) * cellHeight) * width_ + (column - 1) * cellWidth;
    for (int gy = 0; gy < cellHeight; ++gy, out += width_) std::memcpy(out, rows[gy], cellWidth);
}

// On the last row only the column returns to 1: nothing scrolls, and further text overwrites that
// row.
void Screen::newLine() {
    column_ = 1;
    if (row_ < textRows()) ++row_;
}

// Every byte is painted as a glyph, a newline character too. The cursor wraps as soon as the last
// column is filled, not when the next character arrives.
void Screen::print(std::string_view text) {
    if (textColumns() == 0) return;
    for (char ch : text) {
        paintCell(row_, column_, ch);
        if (++column_ > textColumns()) newLine();
    }
    touch();
}

// Text that exactly fills its row has already wrapped in print, so the second newLine leaves an
// empty row below it, except at the bottom.
void Screen::printLine(std::string_view text) {
    print(text);
    newLine();
}

void Screen::printInt(long long value) { print(intText(value)); }

// Repaints only the cells whose character differs, so a counter that changes often costs little.
// The text is built from the buffer's end backwards: sign or blank, digits, blank. The last blank
// wipes the digit left over when 100 becomes 99. The cursor ends after the last repainted cell, or
// stays put when none differs.
void Screen::printIntInPlace(int row, int column, long long value) {
    char buffer[24];
    char* p = buffer + sizeof buffer;
    *--p = ' ';
    // Negating as unsigned also works for the lowest long long, whose magnitude does not fit the
    // signed type.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // The digit loop runs at least once, so that zero prints as "0".
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    *--p = value < 0 ? '-' : ' ';
    for (int c = column; p < buffer + sizeof buffer; ++p, ++c) {
        if (characterAt(row, c) == *p) continue;
        locate(row, c);
        print(std::string_view(p, 1));
    }
}

std::string Screen::row(int r) const {
    if (r < 1 || r > textRows()) return {};
    return std::string(&cells_[std::size_t(r - 1) * textColumns()], std::size_t(textColumns()));
}

char Screen::characterAt(int r, int column) const {
    if (r < 1 || r > textRows() || column < 1 || column > textColumns()) return ' ';
    return cells_[std::size_t(r - 1) * textColumns() + (column - 1)];
}

std::string wholeText(long long value) {
    std::string digits = std::to_string(value < 0 ? -static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value));
    return (value < 0 ? "-" : " ") + digits;
}

std::string intText(long long value) { return wholeText(value) + " "; }

std::string numberText(double value) {
    // Below 1e15 a whole value surely fits a long long and prints all its digits; larger ones take
    // the seven-digit form, 1e15 as "1E+15".
    if (value == std::floor(value) && std::fabs(value) < 1e15) return wholeText(static_cast<long long>(value));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7G", std::fabs(value));
    std::string text = buffer;
    // Zeros are stripped only after a decimal point and never from an exponent, where they are
    // part of the value.
    if (text.find('E') == std::string::npos && text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    // Drops the zero before the point: 0.5 becomes " .5" and -0.25 becomes "-.25".
    if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
    return (value < 0 ? "-" : " ") + text;
}

}  // namespace virn
