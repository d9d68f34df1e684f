// One rule's run on its own field, its tile, the cell around it and the rows of the mosaic.
#include "many_rules/atlas_tiles.h"

#include <algorithm>
#include <cmath>

#include "engine/ant_step.h"
#include "engine/resets.h"
#include "engine/rule_set.h"
#include "engine/history_log.h"
#include "engine/random_placement.h"
#include "engine/run_loop.h"
#include "engine/screen_setup.h"
#include "platform/png_writer.h"

namespace virn::atlas {

namespace {

constexpr int gap = 8;          // around and between cells
constexpr int labelGap = 2;     // between a tile's frame and its label
constexpr int frameColour = 8;  // dark grey: a frame that an empty tile still shows
constexpr std::int64_t chunk = 1 << 16;  // iterations between looks at the stop flag

// At least one, even for a cell narrower than a character, because linesOf and drawCell divide by
// it.
int charactersPerLine(int cellWidth) { return std::max(1, cellWidth / Screen::cellWidth); }

// Rounds up: 17 characters at 8 to a line take (17 + 7) / 8 = 3 lines. An empty label still counts
// as one line.
int linesOf(const std::string& label, int cellWidth) {
    const int per = charactersPerLine(cellWidth);
    return std::max(1, (int(label.size()) + per - 1) / per);
}

// Bit 7 of a glyph row is its leftmost pixel. Columns past the cell's right edge are cut off, but
// rows are not tested, so the caller must keep `top` plus the character's height inside the cell.
void drawCharacter(std::vector<std::uint8_t>& cell, int width, int left, int top, unsigned char ch) {
    const std::uint8_t* rows = glyph(ch);
    for (int r = 0; r < Screen::cellHeight; ++r)
        for (int c = 0; c < Screen::cellWidth && left + c < width; ++c)
            cell[std::size_t(top + r) * std::size_t(width) + std::size_t(left + c)] = (rows[r] >> (7 - c)) & 1 ? 15 : 0;
}

}  // namespace

// Rounds up, so a last row that is only partly filled counts: 7 tiles in 3 columns make 3 rows.
int Layout::rows() const { return (count + columns - 1) / columns; }
int Layout::width() const { return gap + columns * (cellWidth + gap); }
int Layout::height() const { return gap + (count + columns - 1) / columns * (cellHeight + gap); }
// Tiles run left to right, then down: in 3 columns, index 4 stands in column 1 of row 1, both
// counted from 0.
int Layout::cellLeft(int index) const { return gap + index % columns * (cellWidth + gap); }
int Layout::cellTop(int index) const { return gap + index / columns * (cellHeight + gap); }

Layout makeLayout(const Settings& settings, const std::vector<AtlasRule>& rules) {
    ProgramState geometry;
    const ModeSize size = modeSize(settings.screenMode);
    applyGeometry(geometry, size.width, size.height);
    const Arena& a = geometry.arena;
    Layout layout;
    // The border lines at both ends are left out, and a partial block at the edge still gets a
    // pixel: from left 0 to right 10 there are 9 columns inside, which at scale 4 give (9 + 3) / 4
    // = 3.
    layout.tileWidth = (a.right - a.left - 1 + settings.scale - 1) / settings.scale;
    layout.tileHeight = (a.bottom - a.top - 1 + settings.scale - 1) / settings.scale;
    layout.cellWidth = layout.tileWidth + 2;
    // The label that needs the most lines sets the height for every cell, so that the rows of
    // tiles stay even. The wrapping depends on cellWidth, which must be known by now.
    for (const AtlasRule& rule : rules) layout.labelLines = std::max(layout.labelLines, linesOf(rule.label, layout.cellWidth));
    layout.cellHeight = layout.tileHeight + 2 + labelGap + layout.labelLines * Screen::cellHeight;
    layout.count = int(rules.size());
    const int square = int(std::ceil(std::sqrt(double(layout.count))));
    // There are never more columns than rules: 10 rules without a chosen count get 4 columns, and
    // 3 rules with 5 asked for get 3. An empty list keeps one column, so that nothing divides by
    // zero, and checkLayout then refuses its count of 0.
    layout.columns = std::max(1, std::min(settings.columns > 0 ? settings.columns : square, std::max(1, layout.count)));
    return layout;
}

std::vector<std::uint8_t> drawCell(const Layout& layout, const std::vector<std::uint8_t>& tile, const std::string& label) {
    const int w = layout.cellWidth;
    std::vector<std::uint8_t> cell(std::size_t(w) * std::size_t(layout.cellHeight), 0);
    for (int y = 0; y < layout.tileHeight + 2; ++y)
        for (int x = 0; x < w; ++x) {
            const bool frame = x == 0 || y == 0 || x == w - 1 || y == layout.tileHeight + 1;
            // The frame is one pixel wide, so the tile's pixels sit one further right and down in
            // the cell than in `tile`, which must hold tileWidth * tileHeight indices.
            cell[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                frame ? frameColour : tile[std::size_t(y - 1) * std::size_t(layout.tileWidth) + std::size_t(x - 1)];
        }
    const int per = charactersPerLine(w);
    const int labelTop = layout.tileHeight + 2 + labelGap;
    // Characters beyond the layout's label lines are dropped, which keeps drawCharacter inside the
    // cell's buffer.
    for (std::size_t i = 0; i < label.size() && int(i) / per < layout.labelLines; ++i)
        drawCharacter(cell, w, int(i) % per * Screen::cellWidth, labelTop + int(i) / per * Screen::cellHeight,
                      static_cast<unsigned char>(label[i]));
    return cell;
}

bool checkLayout(const Layout& l, std::string& why) {
    // Every figure is bounded before any product is formed, so that none of them overflows.
    const auto side = [](int value) { return value >= 1 && value <= maxCellSide; };
    // The order of the tests matters: labelLines is bounded before it is multiplied, and tileWidth
    // and tileHeight before anything is added to them.
    if (!side(l.tileWidth) || !side(l.tileHeight) || l.labelLines < 1 || l.labelLines > maxCellSide ||
        l.cellWidth != l.tileWidth + 2 || l.cellHeight != l.tileHeight + 2 + labelGap + l.labelLines * Screen::cellHeight ||
        !side(l.cellHeight) || l.count < 1 || l.count > maxAtlasRules || l.columns < 1 || l.columns > l.count) {
        why = "the tiles' layout is not one an atlas makes";
        return false;
    }
    const std::int64_t rows = (std::int64_t(l.count) + l.columns - 1) / l.columns;
    // The same sums as Layout::width and height, formed in 64 bits because the limits on columns
    // and cell width alone still allow a product beyond an int.
    const std::int64_t width = gap + std::int64_t(l.columns) * (l.cellWidth + gap);
    const std::int64_t height = gap + rows * (l.cellHeight + gap);
    if (width > maxPngSide || height > maxPngSide) {
        why = "the mosaic would be " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels; a picture's sides go up to " + std::to_string(maxPngSide) + " (fewer --columns or a larger --scale)";
        return false;
    }
    // One byte for each pixel, over the height of a cell and the gap that follows it.
    if (width * (l.cellHeight + gap) > maxMosaicRowBytes) {
        why = "a row of tiles would take " + std::to_string(width * (l.cellHeight + gap) >> 20) + " MB; at most " +
              std::to_string(maxMosaicRowBytes >> 20) + " MB is held (fewer --columns or a larger --scale)";
        return false;
    }
    return true;
}

int Layout::cellRowOf(int y) const {
    const int within = y - gap;
    // With cells 100 high the step is 108: y 8 to 107 give row 0, y 108 to 115 lie in a gap and
    // give -1, and y 116 begins row 1.
    return within < 0 || within % (cellHeight + gap) >= cellHeight ? -1 : within / (cellHeight + gap);
}

void composeMosaicRow(const Layout& layout, int y, const std::uint8_t* const* cells, std::uint8_t* row) {
    // Index 0 stays wherever no cell is copied: in the gaps, at the edges and under null cells.
    std::fill(row, row + layout.width(), 0);
    const int cellRow = layout.cellRowOf(y);
    if (cellRow < 0) return;
    // The cells of a row share the same top, so one offset into the pictures serves them all.
    const std::size_t line = std::size_t(y - layout.cellTop(cellRow * layout.columns)) * std::size_t(layout.cellWidth);
    for (int c = 0; c < layout.columns; ++c)
        if (cells[c]) std::copy_n(cells[c] + line, layout.cellWidth, row + layout.cellLeft(c));
}

// platform_ is handed screen_, so screen_ has to stay declared before it: members are constructed
// in the order of their declaration.
TileRun::TileRun(const Settings& settings)
    : settings_(settings), state_(std::make_unique<ProgramState>()), plan_(std::make_unique<StepPlan>()),
      platform_(screen_) {
    initialiseProgramState(*state_);
    state_->screenMode = settings.screenMode;
    ready_ = setUpScreen(*state_, platform_, settings.screenMode);
    state_->extraColumns = state_->textColumns - 80;
    state_->validLetters = validLettersText();
}

// As the run start places ants with prompting off, except that a single ant starts at the centre
// heading up and the generator is seeded from the settings, so that every tile is reproducible.
void TileRun::placeAnts() {
    ProgramState& s = *state_;
    // Seeding for every run, not once for each field, keeps a tile independent of which worker
    // made it and of the rules that worker ran before.
    seedRandom(s, settings_.seed);
    for (int i = 1; i <= s.antCount; ++i) {
        Ant& ant = s.antTable.ants[std::size_t(i)];
        if (s.antCount == 1) ant = Ant{s.arena.centreX, s.arena.centreY, 0};
        else placeAtRandom(s, ant);
        // The start cell is set to 0 before any step is taken, as beginning a replay entry does.
        screen_.setPixel(ant.x, ant.y, 0);
        recordAntStart(s, i);
    }
}

bool TileRun::run(const std::string& ruleSet, const std::atomic<bool>& stop, std::atomic<std::int64_t>& antSteps) {
    ProgramState& s = *state_;
    // The field still holds the previous rule's run, perhaps one that was stopped midway, so it is
    // renewed before anything else.
    newField(s, screen_);
    s.ruleSetText = ruleSet;
    checkRuleSet(s, ruleSet);  // accepted when the list was made: this splits it into the rule table
    s.statusOffset = std::max(0, int(ruleSet.size()) - 16);
    // ruleCount comes from the split above, so this cannot move ahead of checkRuleSet. With ants
    // at 0, a set of 3 rules gets 3 ants, up to maxAnts.
    s.antCount = settings_.ants > 0 ? settings_.ants : std::min<int>(s.ruleTable.ruleCount, maxAnts);
    s.colourShift = settings_.colourShift;
    runStart(s, screen_);
    placeAnts();
    // The plan is filled from the state, so the rule table, ant count, colour shift and ants must
    // all be in place first.
    makeStepPlan(*plan_, s, screen_);
    for (std::int64_t done = 0; done < settings_.iterations;) {
        // The last chunk is only what remains: 100000 iterations run as 65536 and then 34464.
        const std::int64_t passes = std::min(settings_.iterations - done, chunk);
        int wallHit = 0;
        stepPasses(*plan_, screen_, long(passes), false, wallHit);
        s.wallHit = wallHit;
        s.runIterations += passes;  // the whole count; the status counter wraps as the run loop's
        if (countIterations(s, passes)) s.iterationOverflow = 1;
        done += passes;
        // Relaxed order is enough, since the counter only adds up progress and no other data is
        // published through it.
        antSteps.fetch_add(std::int64_t(s.antCount) * passes, std::memory_order_relaxed);
        // A stopped run returns without pauseRun, and its unfinished field must not be drawn;
        // TileMaker gives up the tile on false.
        if (stop.load(std::memory_order_relaxed)) return false;
    }
    pauseRun(s);
    return true;
}

}  // namespace virn::atlas
