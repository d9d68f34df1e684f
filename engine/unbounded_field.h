// The unbounded field: one ant (of a letter rule, or a turmite with internal states) on a grid
// without walls, kept in square pages that are allocated as the ant first enters them, so that
// memory follows the area visited; pages the ant has left
// for a while are kept compressed, so that a long trail costs what its contents need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/heading.h"
#include "engine/random_start.h"
#include "engine/turmite.h"
#include "platform/byte_stream.h"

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
    // every 250 moves at this side and twice as often at 126, which costs a fast ant some 5 %.
    // A thin trail fills a page of this side only thinly, which compression takes care of.
    static constexpr int pageSide = 254;
    static constexpr int pageStride = pageSide + 2;
    // The start cell's column and row within its page, counted from 0 inside the border: page
    // (0, 0) holds x and y from -pageOrigin to pageSide - 1 - pageOrigin.
    static constexpr int pageOrigin = pageSide / 2;
    // A page the ant has not entered for this many moves is compressed when the ant next enters
    // another page (see the measurements at the top of unbounded_field.cpp).
    static constexpr std::int64_t defaultColdAfter = std::int64_t(1) << 24;
    // The memory one hot page holds (its cells and border, with the allocator's share).
    static std::size_t hotPageBytes();

    // The compressor of the cold pages and its version.
    static std::string packingName();

    // True for 2 to 16 letters of L, R, F and B.
    static bool validRule(std::string_view rule);

    // One ant heading up at (0, 0) on an empty grid under `rule` (requires validRule). The pages,
    // compressed or not, and the table that finds them may take at most memoryBytes together;
    // when a page would not fit, the pages entered longest ago are compressed first.
    UnboundedField(std::string_view rule, std::size_t memoryBytes, std::int64_t coldAfter = defaultColdAfter);
    // One turmite in internal state 0 heading up at (0, 0), on an empty grid or on the square of
    // random colours of `start` (which the first pages must hold, or outOfMemory() is true).
    UnboundedField(const Turmite& table, std::size_t memoryBytes, const RandomStart& start = {},
                   std::int64_t coldAfter = defaultColdAfter);
    ~UnboundedField();
    UnboundedField(const UnboundedField&) = delete;
    UnboundedField& operator=(const UnboundedField&) = delete;

    // Makes up to `count` moves and returns how many it made. Stops early, before the move that
    // would read it, when the ant steps onto a page that the memory cannot hold (outOfMemory()
    // becomes true and the ant waits there), or when the ant stands at the start again as at
    // move 0 (backAtStart()). With `steps`, writes the heading the ant moved in on each move into
    // steps[0..made), and with `reads` too the internal state it was in and the state of the cell
    // it read, as state << 4 | cell.
    std::int64_t move(std::int64_t count, std::uint8_t* steps = nullptr, std::uint8_t* reads = nullptr);
    // For a letter rule (letterRule()): undoes up to `count` of the latest moves, never past move
    // 0, and returns how many it undid; with `steps`, writes the heading each undone move had moved in into steps[0..undone),
    // the latest move first. Cells keep the states the moves undone found, but the count of
    // visited cells is no longer kept. Stops early only when a page would not fit (outOfMemory()).
    std::int64_t unmove(std::int64_t count, std::uint8_t* steps = nullptr);

    bool outOfMemory() const { return outOfMemory_; }
    // The ant is back at the start cell, heading up in internal state 0, with every cell as it was
    // before move 0, after at least one move: the motion repeats from move 0 with a period of
    // moves() moves.
    bool backAtStart() const { return backAtStart_; }
    // Back at the start, the moves go on from there: they are those from move 0 again.
    void goOn() { backAtStart_ = false, wentOnAt_ = moves_; }
    std::int64_t moves() const { return moves_; }
    int states() const { return states_; }  // of a cell
    const Turmite& turmite() const { return rule_; }
    const RandomStart& start() const { return start_; }
    // A letter rule's cells advance by one state, so each of its moves can be undone; a turmite's
    // need not be, and the census logs what they read (move's `reads`).
    bool letterRule() const { return entries_.empty(); }
    // The ant's internal state before its next move (always 0 for a letter rule).
    int internalState() const { return base_ / codesPerState; }
    // The ant's position before its next move, and its heading.
    GridPoint position() const;
    int heading() const { return heading_; }
    // The state of any cell (0 for a cell never visited).
    int state(GridPoint p) const;
    // Every cell outside this box has never been visited (it is the box of the pages).
    GridBox pageBox() const { return pageBox_; }
    std::size_t bytesUsed() const { return bytesUsed_; }

    struct PageCounts {
        std::int64_t hot = 0, cold = 0;
        std::size_t packedBytes = 0;  // the compressed pages' contents
        std::int64_t packs = 0, unpacks = 0;  // pages compressed, and made hot again, so far
    };
    PageCounts pageCounts() const;

    // The cells the ant has stood on so far, its present cell included, and their bounding box;
    // counted over the hot pages and kept with each compressed one.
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

    // The whole state (every page, the ant, the moves) as bytes, and back: a field restored from
    // them goes on exactly as the saved one would have, compressing and failing for memory at the
    // same moves. restore() is for a field just made with the same rule, memory and coldAfter; it
    // checks every value and returns false, leaving the field unusable, when they do not fit.
    void save(ByteWriter& out) const;
    bool restore(ByteReader& in);

private:
    // The cell codes one internal state's row of moves spans: 0, and 1 + each cell state.
    static constexpr int codesPerState = 32;
    // A turmite's move from one cell code in one internal state, for its loop, in one word so that
    // a move loads it at once: the code to write (bits 0-7), the turn (8-9) and the next internal
    // state times codesPerState (16-31), where the next move's entry begins.
    static constexpr std::uint32_t entryOf(int code, int turn, int nextState) {
        return std::uint32_t(code) | std::uint32_t(turn) << 8 | std::uint32_t(nextState * codesPerState) << 16;
    }
    struct Cells;
    struct Page;
    struct PageTable;
    struct Summary;

    bool enterNeighbour();
    Page* pageAt(std::int64_t px, std::int64_t py, bool create);
    Page* addPage(std::int64_t px, std::int64_t py);
    bool makeHot(Page& page);
    bool pack(Page& page);
    bool makeRoom(std::size_t bytes);
    void reserveScratch();
    void touch(Page& page);
    void unlinkHot(Page& page);
    void coolDown();
    void includeInBox(const Page& page);
    bool settled() const;
    void checkStart();
    std::int64_t moveAtStart(std::uint8_t* steps, std::uint8_t* reads, std::int64_t made);
    std::int64_t movesUntilExit(std::uint8_t*& p, int& h, std::int64_t made, std::int64_t count, std::uint8_t* steps,
                                std::uint8_t* reads);
    bool paintStart();
    int startStateAt(const Page& page, int offset) const;
    bool settledPage(const Page& page, const std::uint8_t* cells) const;
    const std::uint8_t* cellsOf(const Page& page) const;
    static Summary summarize(const std::uint8_t* cells);
    bool validCells(const std::uint8_t* cells, bool startPage) const;

    Turmite rule_;
    RandomStart start_;
    std::vector<std::uint8_t> square_;  // the start's square of colours, row after row
    int startState_ = 0;                // the start cell's state before move 0
    std::uint8_t turn_[256] = {};  // a letter rule's moves by code
    std::uint8_t next_[256] = {};
    std::uint8_t read_[256] = {};  // the state a code holds
    std::vector<std::uint32_t> entries_;  // a turmite's, by internal state and code (entryOf)
    std::vector<std::uint8_t> entryReads_;  // what each entry's move reads: state << 4 | cell
    int base_ = 0;                 // the ant's internal state times codesPerState
    int states_ = 0;
    std::size_t memoryBytes_ = 0, bytesUsed_ = 0;
    std::int64_t coldAfter_ = 0;
    bool outOfMemory_ = false, backAtStart_ = false;
    bool undoing_ = false;  // within unmove()
    std::int64_t wentOnAt_ = -1;  // the return to the start that goOn() passed
    std::deque<Page> pages_;
    std::unique_ptr<PageTable> table_;
    Page* newest_ = nullptr;  // the hot pages, most recently entered first
    Page* oldest_ = nullptr;
    std::int64_t hotCount_ = 0;
    std::size_t packedBytes_ = 0;
    std::int64_t packs_ = 0, unpacks_ = 0;
    // What a page compresses into, and where a cold page is read back; made with the first
    // compressed page.
    mutable std::vector<std::uint8_t> scratch_;
    mutable const Page* scratchOf_ = nullptr;  // the cold page whose cells scratch_ holds
    mutable const Page* witness_ = nullptr;  // where settled() last found a cell off state 0
    mutable int witnessAt_ = 0;
    GridBox pageBox_;
    Page* page_ = nullptr;
    std::uint8_t* cell_ = nullptr;
    int heading_ = 0;
    std::int64_t moves_ = 0;
    std::int64_t ticks_ = 0;  // moves made and undone: the clock of the pages' last visits
};

}  // namespace virn
