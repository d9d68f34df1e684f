// The loop forms of the ant step one by one, for the benchmarks that compare them and the tests
// that check each against the rules; the program itself goes through stepPasses and stepAnts.
// Also the tables and the border guard that the step's two files share.
#pragma once

#include <cstdint>

#include "engine/ant_step.h"

namespace virn {

// The border-marking forms. For the length of one call every cell of the arena's four border
// lines (corners aside: no ant steps onto one) holds a mark of 0x80 and above, the line's side:
// an ant that stepped onto the border reads a mark at its next step and takes a branch that is
// almost never taken, which wraps it. The step itself then needs no coordinates and no compare.
inline constexpr std::uint8_t borderMark = 0x80;  // + 0 top, 1 right, 2 bottom, 3 left

// Many ants: each ant is one word. Its high half names the entry of the border tables for its
// rule, heading and colour 0 (rule x 64 + heading x 16), so that a colour below 16 added names the
// entry of that colour; its low half names its cell. Where pointers have 32 bits, as in the page's
// WebAssembly, both halves are addresses (the entry's in the table of colours), which spares a
// step an add of a base to each; else they are the entry's index and the cell's offset in the
// field. The entry holds the add that moves the word to the next cell and heading, leaving the
// rule as it is (the same add in both kinds of word), and the colour the cell becomes.
inline constexpr int wordHeadingShift = 36;  // a heading's step in the high half, 16 entries

// Marks the border of the plan's arena and puts it back as it was when it goes, however the
// scope is left. Requires plan.border.fit.
class BorderGuard {
public:
    explicit BorderGuard(const StepPlan& plan);
    ~BorderGuard();
    BorderGuard(const BorderGuard&) = delete;
    BorderGuard& operator=(const BorderGuard&) = delete;

private:
    template <class Visit> void eachBorderCell(Visit visit) const;
    const StepPlan& plan_;
};

// Fills the border tables of a plan whose moves are made; called by makeStepPlan.
void makeBorderTables(StepPlan& plan, int screenHeight);

namespace antstep {

// The forms of the loop of a single ant: with a branch on the heading, or as a pointer into the
// field with the moves by heading in table rows. Both require a plan of one ant inside the arena
// with tablesFit, and the pointer form a marked border (a BorderGuard in scope); they return as
// stepPasses does.
long singleAntBranching(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit);
long singleAntPointer(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit);
// Many ants: a branch on each ant's heading, or the heading's step looked up in small tables; both
// take any plan with tablesFit, strays included.
long manyAntsBranching(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit);
long manyAntsLookup(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit);
// Many ants as words over a marked border; require antsInArena and a BorderGuard in scope. The
// leaf form makes the same moves in a loop that calls nothing (rare moves are made outside it);
// where pointers have 32 bits (the page's WebAssembly) manyAntsMarked is the leaf form.
long manyAntsMarked(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit);
long manyAntsLeaf(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit);

// One ant by the letter of the algorithm, for ants that an edited file put outside the arena and
// for colour shifts beyond the tables. Returns 1 when the ant wrapped.
int strayStep(Ant& ant, const char* rule, int states, int shift, const Arena& a, Screen& screen);

}  // namespace antstep

}  // namespace virn
