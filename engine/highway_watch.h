// The highway watch: while a run has one ant, now and then between the run loop's chunks, a proof
// that the ant builds a highway, kept in the note the window's title shows until the ant meets
// the wall.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ant_step.h"
#include "engine/highway_detector.h"
#include "engine/program_state.h"
#include "platform/screen.h"

namespace virn {

// One ant's moves undone on a field of pixels: the cell it left is one step back against its
// heading; that cell's state before the move is its state now minus one (modulo the count of
// states, through the colour shift); the heading before the move undoes the turn of that earlier
// state's letter. Exact for every cell the ant has left, whose colour the move wrote.
class MoveUndo {
public:
    MoveUndo() = default;
    // For one ant of `rule` with `states` states (1..16) under `shift`.
    MoveUndo(const char* rule, int states, int shift);
    // Undoes up to `count` of the ant's latest moves, writing the heading each moved in to
    // headingsEnd[-1], headingsEnd[-2], ...; stops before a move that wrapped at the wall (the
    // cell behind the ant is then a border line) and returns how many it undid.
    long undo(Ant& ant, std::uint8_t* pixels, int width, const Arena& arena, long count,
              std::uint8_t* headingsEnd) const;

private:
    // By the colour a move left: the colour before it (bits 0-3) and the turn that undoes the
    // letter it read (bits 4-5).
    std::uint8_t entry_[256] = {};
};

// What the watch keeps from one run loop to the next: the screen's copy, the ring of headings and
// the detector with its tables grown to the most a window can ask for.
struct HighwayWatchBuffers {
    std::vector<std::uint8_t> scratch, ring;
    HighwayDetector detector;
};

// Watches one run loop call. It reads the screen and never writes it; it writes only
// state.highwayNote.text. Nothing is allocated after construction.
class HighwayWatch {
public:
    // The moves one check reads backwards for the detector: periods up to about half of it show.
    static constexpr int window = 1 << 14;
    // The most moves one check undoes while it looks for the onset; a longer search goes on at
    // the next checks.
    static constexpr std::int64_t maxSearchSlice = std::int64_t(1) << 22;
    // Moves from the loop's entry (and from a speed change) to the first check.
    static constexpr std::int64_t firstCheckAfter = 1024;

    // Watches when the run has one ant inside the arena with tables to step by, no cleanser, a
    // colour shift under which every state of its rule reads back as itself, and watching is on;
    // only then are the buffers made, the first time, or fitted to a new screen size. The note
    // starts empty. `searchSlice` is the most moves one check undoes for the onset.
    HighwayWatch(ProgramState& state, const StepPlan& plan, const Screen& screen,
                 std::int64_t searchSlice = maxSearchSlice);
    ~HighwayWatch();  // the note is cleared: a pause or a new run ends it
    HighwayWatch(const HighwayWatch&) = delete;
    HighwayWatch& operator=(const HighwayWatch&) = delete;

    bool active() const { return active_; }

    // After the run loop's passes (runIterations counted): a check when one is due, the note
    // cleared once the ant has wrapped at the wall. One compare when nothing is due.
    void afterPasses() {
        if (state_.runIterations >= nextEvent_) [[unlikely]] due();
    }
    // The speed changed: the spacing of the checks is measured again.
    void speedChanged();

    // A check now, whatever the schedule: tries a proof (or goes on with the onset search) and
    // sets the note. True when the note names a highway afterwards.
    bool check();

private:
    void due();
    void schedule();
    bool proveOrSearch();
    void clearNote();
    int undoWindow(std::int64_t now);
    bool searchOnset(std::int64_t budget);
    void showNote();
    std::int64_t firstWrapAhead(std::int64_t now) const;
    std::uint8_t* slotOf(std::int64_t move) const { return ring_ + ((move - base_) & (window - 1)); }

    ProgramState& state_;
    const Screen& screen_;
    const Arena arena_;
    const std::int64_t searchSlice_;
    int states_ = 0, shift_ = 0;
    bool active_ = false;
    MoveUndo undo_;

    std::uint8_t* scratch_ = nullptr;     // the screen copied, on which moves are undone
    std::uint8_t* ring_ = nullptr;        // the heading of move m at (m - base_) mod window
    HighwayDetector* detector_ = nullptr;

    // The ant on the scratch field, before move undoneTo_; every move from undoneTo_ to base_ - 1
    // has been undone. `stopped`: move undoneTo_ - 1 wrapped or undoneTo_ is 0.
    Ant back_;
    std::int64_t base_ = 0, undoneTo_ = 0;
    bool stopped_ = false;

    Highway highway_;               // proven, and the onset search done unless searching_
    bool searching_ = false;
    std::int64_t searchAt_ = 0;     // the next move m whose relation is tested
    std::int64_t spanX_ = 0, spanY_ = 0;  // pos(searchAt_ + 1 + period) - pos(searchAt_ + 1)
    std::int64_t wallMove_ = 0;     // the first move of the highway that wraps at the wall

    std::int64_t nextEvent_ = 0, nextCheck_ = 0;
    std::int64_t lastCheckMove_ = 0;
    double lastCheckEnd_ = 0;
};

}  // namespace virn
