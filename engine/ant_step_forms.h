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

// Many ants: each ant is one word, its cell's offset in the field in bits 0-31, its heading in
// bits 36-37 and its rule in bits 38-44, so that bits 32 and above read as an index of the border
// tables by rule, heading and colour (rule x 64 + heading x 16, and a colour below 16 added). The
// entry there is the add that moves the word to the next cell and heading, leaving the rule as it
// is, and the colour the cell becomes.
inline constexpr int wordHeadingShift = 36;
inline constexpr int wordRuleShift = 38;
static_assert(maxRules < 128, "a rule number must fit the word's seven bits");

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
// Many ants as words over a marked border; requires antsInArena and a BorderGuard in scope.
long manyAntsMarked(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit);

// One ant by the letter of the algorithm, for ants that an edited file put outside the arena and
// for colour shifts beyond the tables. Returns 1 when the ant wrapped.
int strayStep(Ant& ant, const char* rule, int states, int shift, const Arena& a, Screen& screen);

}  // namespace antstep

}  // namespace virn
