// The atlas's tiles: one rule's run on a field of its own, exactly as the program runs it, the
// arena scaled down to a tile, and the mosaic the tiles are laid out in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ant_step.h"
#include "engine/arena_pictures.h"
#include "engine/program_state.h"
#include "platform/headless_platform.h"
#include "platform/screen.h"
#include "many_rules/atlas_rules.h"

namespace virn::atlas {

struct Settings {
    std::int64_t iterations = 100000;
    int ants = 0;  // 0: one for each rule of the set, as the rule prompt's empty answer gives
    std::uint64_t seed = 1;
    int colourShift = 0;
    int screenMode = 19;
    int scale = 4;
    int columns = 0;  // 0: as many as make the mosaic about square
};

// Where every tile goes: the same for every shard of one atlas, since it depends only on the
// settings and the labels of the whole list.
struct Layout {
    int tileWidth = 0, tileHeight = 0;  // the scaled-down arena
    int labelLines = 1;
    int cellWidth = 0, cellHeight = 0;  // the tile with its frame and label
    int columns = 1, count = 0;
    int rows() const;
    int width() const;
    int height() const;
    int cellLeft(int index) const;
    int cellTop(int index) const;
    // The row of tiles that row `y` of the mosaic crosses, or -1 in a gap between them.
    int cellRowOf(int y) const;
};

// The layout of `rules` under `settings`.
Layout makeLayout(const Settings& settings, const std::vector<AtlasRule>& rules);

// One tile's picture in the mosaic: the tile in a grey frame, its label under it in the program's
// font, wrapped to the cell's width.
std::vector<std::uint8_t> drawCell(const Layout& layout, const std::vector<std::uint8_t>& tile,
                                   const std::string& label);

// The most rules an atlas takes, the largest side of a tile's cell (as the tile reader takes it),
// and the most a row of tiles may take, which is what the mosaic holds at a time.
inline constexpr int maxAtlasRules = 1 << 24;
inline constexpr int maxCellSide = 16384;
inline constexpr std::int64_t maxMosaicRowBytes = std::int64_t(512) << 20;

// True when the layout is one makeLayout gives and its mosaic can be written: its figures agree,
// each is within its limit, the mosaic's sides are within maxPngSide and a row of tiles within
// maxMosaicRowBytes. Checked in 64-bit arithmetic on figures bounded first, so any figures may
// be given (a manifest's). Else false with `why` set.
bool checkLayout(const Layout& layout, std::string& why);

// Row `y` of the mosaic (layout.width() indices) from the cells of the row of tiles it crosses:
// `cells` holds layout.columns cell pictures, null where no tile stands.
void composeMosaicRow(const Layout& layout, int y, const std::uint8_t* const* cells, std::uint8_t* row);

// A field of its own for runs one after another: one per worker, nothing shared.
class TileRun {
public:
    explicit TileRun(const Settings& settings);
    // False when the screen mode cannot be set up.
    bool ready() const { return ready_; }
    // Runs the rule set for the settings' iterations as a run begun at the rule prompt after New:
    // the rule table split, the ants placed, the step, the walls, the colour shift, no cleanser.
    // Adds ant-steps to `antSteps` as it goes; false when `stop` was set before the end.
    bool run(const std::string& ruleSet, const std::atomic<bool>& stop, std::atomic<std::int64_t>& antSteps);
    const ProgramState& state() const { return *state_; }
    const Screen& screen() const { return screen_; }

private:
    void placeAnts();

    Settings settings_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<StepPlan> plan_;  // large: made once per worker, filled for each rule
    Screen screen_;
    HeadlessPlatform platform_;
    bool ready_ = false;
};

}  // namespace virn::atlas
