// The loop forms of the ant step one by one, for the benchmarks that compare them and the tests
// that check each against the rules; the program itself goes through stepPasses and stepAnts.
// Also the tables and the border guard that the step's two files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ant_step.h"

namespace virn {

// The border-marking forms. For the length of one call every cell of the arena's four border
// lines (corners aside: no ant steps onto one) holds a mark of 0x80 and above, the line's side:
// an ant that stepped onto the border reads a mark at its next step and takes a branch that is
// almost never taken, which wraps it. The step itself then needs no coordinates and no compare.
inline constexpr std::uint8_t borderMark = 0x80;  // + 0 top, 1 right, 2 bottom, 3 left

// Many ants: each ant is one word, its cell's offset in the field in bits 0-31, its heading in
// bits 39-40 and its rule in bits 41-47, so that bits 32 and above read as an index of the rules'
// tables by rule, heading and colour (rule x 512 + heading x 128, and the colour below 0x80
// added). The entry there is the add that moves the word to the next cell and heading, leaving
// the rule as it is, and the colour the cell becomes.
inline constexpr int wordHeadingShift = 39;
inline constexpr int wordRuleShift = 41;
inline constexpr std::size_t markedRuleEntries = 512;
static_assert(maxRules < 128, "a rule number must fit the word's seven bits");

// One ant: a pointer into the field and a row of this table, one row per heading.
struct PointerMove {
    std::int32_t offset = 0;  // to the next cell
    std::uint16_t row = 0;    // the next row, as an index of its first entry
    std::uint8_t colour = 0;  // the cell becomes
    std::uint8_t heading = 0;
};

struct BorderTables {
    std::uint64_t adds[(maxRules + 1) * markedRuleEntries];
    std::uint8_t nexts[(maxRules + 1) * markedRuleEntries];
    PointerMove single[4 * 128];  // filled for a run of one ant only
    std::int64_t wrap[4] = {};  // by side: the offset from a border cell to the one it wraps to
    bool fit = false;  // false: the field is too large for the words, or the tables do not fit
    std::vector<std::uint8_t> saved;  // the border as it was, while marked
};

// Marks the border of the plan's arena and puts it back as it was when it goes, however the
// scope is left. Requires plan.border->fit.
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
// Many ants: a branch on each ant's heading, or selects for the move and the wrap; both take any
// plan with tablesFit, strays included.
long manyAntsBranching(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit);
long manyAntsSelecting(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit);
// Many ants as words over a marked border; requires antsInArena and a BorderGuard in scope.
long manyAntsMarked(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit);

// One ant by the letter of the algorithm, for ants that an edited file put outside the arena and
// for colour shifts beyond the tables. Returns 1 when the ant wrapped.
int strayStep(Ant& ant, const char* rule, int states, int shift, const Arena& a, Screen& screen);

}  // namespace antstep

}  // namespace virn
