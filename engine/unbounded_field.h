// The unbounded field: one ant (of a letter rule, or a turmite with internal states) on a grid
// without walls, kept in square pages that are allocated as the ant first enters them, so that
// memory follows the area visited.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/heading.h"
#include "engine/random_start.h"
#include "engine/turmite.h"

namespace virn {

// A cell position on the unbounded grid: x to the right, y down; the ant starts at (0, 0).
struct GridPoint {
    std::int64_t x = 0, y = 0;
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// A rectangle of cells, both corners included; empty when right < left.
struct GridBox {
    std::int64_t left = 0, top = 0, right = -1, bottom = -1;
    bool contains(GridPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

class UnboundedField {
public:
    // Interior cells per page side. Each page holds a border of sentinel cells around them, so
    // the step notices a page edge by the code it reads, with no compare of coordinates. Sides
    // from 62 to 510 step chaotic ants at the same speed; an ant in chaos crosses an edge about
    // every 250 moves at this side and twice as often at 126, which costs a fast ant some 5 %,
    // while a 64 KB page still keeps memory close to the area visited.
    static constexpr int pageSide = 254;
    static constexpr int pageStride = pageSide + 2;
    // The start cell's column and row within its page, counted from 0 inside the border: page
    // (0, 0) holds x and y from -pageOrigin to pageSide - 1 - pageOrigin.
    static constexpr int pageOrigin = pageSide / 2;

    // True for 2 to 16 letters of L, R, F and B.
    static bool validRule(std::string_view rule);

    // One ant heading up at (0, 0) on an empty grid under `rule` (requires validRule). The pages
    // and the table that finds them may take at most memoryBytes together.
    UnboundedField(std::string_view rule, std::size_t memoryBytes);
    // One turmite in internal state 0 heading up at (0, 0), on an empty grid or on the square of
    // random colours of `start` (which the first pages must hold, or outOfMemory() is true).
    UnboundedField(const Turmite& table, std::size_t memoryBytes, const RandomStart& start = {});
    ~UnboundedField();
    UnboundedField(const UnboundedField&) = delete;
    UnboundedField& operator=(const UnboundedField&) = delete;

    // Makes up to `count` moves and returns how many it made. When the ant steps onto a page
    // that the memory cannot hold, outOfMemory() becomes true and the ant waits there, before
    // the move that would read it; the moves made may then fall short of `count`. With `steps`,
    // writes the heading the ant moved in on each move into steps[0..made), and with `reads` too the
    // internal state it was in and the state of the cell it read, as state << 4 | cell.
    std::int64_t move(std::int64_t count, std::uint8_t* steps = nullptr, std::uint8_t* reads = nullptr);

    bool outOfMemory() const { return outOfMemory_; }
    int states() const { return states_; }  // of a cell
    const Turmite& turmite() const { return rule_; }
    const RandomStart& start() const { return start_; }
    // A letter rule's cells advance by one state, so each move can be undone; a turmite's moves
    // are logged with what they read (move's `reads`), since they need not be.
    bool letterRule() const { return entries_.empty(); }
    // The ant's internal state before its next move (always 0 for one internal state).
    int internalState() const { return base_ / codesPerState; }
    // The ant's position before its next move, and its heading.
    GridPoint position() const;
    int heading() const { return heading_; }
    // The state of any cell (0 for a cell never visited).
    int state(GridPoint p) const;
    // Every cell outside this box has never been visited (it is the box of the pages).
    GridBox pageBox() const { return pageBox_; }
    std::size_t bytesUsed() const { return bytesUsed_; }

    // The cells the ant has stood on so far, its present cell included, and their bounding box;
    // counted over the pages, so it costs time in proportion to the area allocated.
    struct Visited {
        std::int64_t cells = 0;
        GridBox box;
    };
    Visited visited() const;

    // The box of each page: every cell ever visited lies in one of them (for writing the field
    // out in the time its pages take, however far apart they lie).
    std::vector<GridBox> pageBoxes() const;
    // The states of `count` cells of row y from x = left on, all inside one box of pageBoxes().
    void rowStates(std::int64_t left, std::int64_t y, int count, std::uint8_t* states) const;

    // Every cell as at the start again and the ant back there, keeping the pages: a second run of
    // the same rule enters the same pages in the same order and allocates nothing.
    void restart();

private:
    // The cell codes an internal state's row of moves spans: 0, and 1 + each cell state.
    static constexpr int codesPerState = 32;
    // A turmite's move from one cell code in one internal state, for its loop.
    struct Entry {
        std::uint8_t code = 0, turn = 0, read = 0;
        std::uint16_t nextBase = 0;  // the next internal state times codesPerState
    };

    struct Page;
    struct PageTable;

    bool enterNeighbour();
    Page* pageAt(std::int64_t px, std::int64_t py, bool create);
    void placeAtStart();
    bool paintStart();

    Turmite rule_;
    RandomStart start_;
    std::uint8_t turn_[256] = {};
    std::uint8_t next_[256] = {};
    std::vector<Entry> entries_;  // by internal state and code, for more than one internal state
    int base_ = 0;                // the ant's internal state times codesPerState
    int states_ = 0;
    std::size_t memoryBytes_ = 0, bytesUsed_ = 0;
    bool outOfMemory_ = false;
    std::vector<std::unique_ptr<Page>> pages_;
    std::unique_ptr<PageTable> table_;
    GridBox pageBox_;
    Page* page_ = nullptr;
    std::uint8_t* cell_ = nullptr;
    int heading_ = 0;
};

}  // namespace virn
