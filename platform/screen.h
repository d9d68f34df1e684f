// The pixel field and its text overlay: one byte array of palette indices, width x height of the
// mode, with 8 x 16 character cells printed into it and remembered as characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace virn {

class Screen {
public:
    static constexpr int cellWidth = 8;
    static constexpr int cellHeight = 16;

    // Resizes and clears the field; the text cursor goes to row 1, column 1.
    void setSize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    int textColumns() const { return width_ / cellWidth; }
    int textRows() const { return height_ / cellHeight; }

    // The raw field, row after row; the ant step and the cleanser work on it directly.
    std::uint8_t* pixels() { return pixels_.data(); }
    const std::uint8_t* pixels() const { return pixels_.data(); }

    // The colour of pixel (x, y), or -1 outside the screen.
    int pixel(int x, int y) const {
        if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return -1;
        return pixels_[std::size_t(y) * width_ + x];
    }
    // Paints one pixel; positions outside the screen are ignored.
    void setPixel(int x, int y, int colour) {
        if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
        pixels_[std::size_t(y) * width_ + x] = std::uint8_t(colour);
    }
    void line(int x1, int y1, int x2, int y2, int colour);      // both end points included
    void box(int x1, int y1, int x2, int y2, int colour);       // outline, both corners included
    void fillBox(int x1, int y1, int x2, int y2, int colour);   // filled, both corners included
    // Every pixel becomes colour 0, every text cell a blank; text cursor to row 1, column 1.
    void clear();

    // Text: rows and columns are 1-based character cells.
    void locate(int row, int column);
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    // Paints the characters in colour 15 on colour 0, each filling its cell; wraps to the next row
    // after the last column and never prints below the last row.
    void print(std::string_view text);
    void printLine(std::string_view text = {});  // print, then move to column 1 of the next row
    void printInt(long long value);    // 16- and 32-bit fields: sign place, digits, one blank
    // A 16- or 32-bit field at (row, column), painting only the cells whose character changes:
    // cheap enough for a counter refreshed on every pass, and it allocates nothing.
    void printIntInPlace(int row, int column, long long value);

    // The characters of text row r as printed (blanks where nothing was printed).
    std::string row(int r) const;
    char characterAt(int r, int column) const;

    // A mark drawn over the picture for a while (the pattern editor's cross): the pixels it covers
    // with their colours, up to maxCovered of them, so that what the picture holds there can still
    // be told. pictureColour is that colour under the mark and pixel() elsewhere.
    static constexpr int maxCovered = 9;
    void setCovered(const int* xs, const int* ys, const int* colours, int count);
    void clearCovered() { coveredCount_ = 0; }
    int pictureColour(int x, int y) const;

    // Counts every change, so that a window knows whether there is anything new to present.
    std::uint64_t changeCount() const { return changes_; }
    void touch() { ++changes_; }

private:
    void paintCell(int r, int column, char ch);
    void newLine();

    int width_ = 0;
    int height_ = 0;
    int row_ = 1;
    int column_ = 1;
    std::uint64_t changes_ = 0;
    struct Covered {
        int x = 0, y = 0, colour = 0;
    };
    Covered covered_[maxCovered];
    int coveredCount_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<char> cells_;
};

// Number forms: "sign place, digits, trailing blank" and "sign place and digits".
std::string intText(long long value);
std::string wholeText(long long value);
// A single-precision style number (for echoing typed values): sign place, up to 7 significant digits.
std::string numberText(double value);

// The 8 x 16 glyph of a character code, 16 rows with the leftmost pixel in the top bit.
const std::uint8_t* glyph(unsigned char ch);
// True when the font draws something for the code (codes 160 to 255 are Latin-1's letters and
// signs; the font may lack some).
bool fontDraws(unsigned char ch);
// Text of codes 0 to 255 (Latin-1, as typed names hold them) in UTF-8, the file system's encoding.
std::string utf8FromLatin1(std::string_view text);

// The standard 16-colour VGA palette as 0xRRGGBB.
extern const std::uint32_t vgaPalette[16];

}  // namespace virn
