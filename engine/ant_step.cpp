// The ant step: one iteration moves every ant of the run once, reading and writing the pixel
// field in place. The plan turns the rules into tables once; the loops read only those, and the
// careful path for stray ants follows the algorithm letter by letter. Every form makes the same
// moves; they differ only in speed, so stepPasses picks one by the case.
//
// | form            | function              | when stepPasses chooses it              | time / plain loop   |
// |-----------------|-----------------------|-----------------------------------------|---------------------|
// | careful         | strayStep             | plans without tables (a shift beyond    | (by the letter)     |
// |                 |                       | them); in other forms, each stray ant   |                     |
// | branching       | singleAntBranching,   | one ant in calls too short to mark the  | 1.04 one ant in a   |
// |                 | manyAntsBranching     | border; else when timed the faster      | highway; 1.9-2.4    |
// |                 |                       |                                         | many ants           |
// | lookup          | manyAntsLookup        | many ants in calls too short to mark    | 0.9-1.25            |
// |                 |                       | the border, or strays; timed against    |                     |
// |                 |                       | branching                               |                     |
// | marked, words   | manyAntsMarked        | many ants in the arena, calls of at     | 0.38-0.41 200 ants, |
// |                 | (ant_step_marked.cpp) | least as many ant-steps as border cells | 0.47 10 ants; 0.51- |
// |                 |                       |                                         | 0.64 watching walls |
// | marked, leaf    | manyAntsLeaf          | as the words form where pointers have   | page 0.73-0.89 of   |
// |                 | (ant_step_marked.cpp) | 32 bits (the page's WebAssembly), its   | native (words form  |
// |                 |                       | words then of addresses                 | 0.37-0.59); natively|
// |                 |                       |                                         | 0.43-0.46           |
// | marked, pointer | singleAntPointer      | one ant in such calls, timed against    | 0.73-0.82 RL chaos; |
// |                 | (ant_step_marked.cpp) | branching                               | 2.7-3.1 in a highway|
// | timed choice    | chosenForm            | branching or its rival, chunk by chunk  | 0.71-0.90 over 100 M|
// |                 |                       |                                         | RL steps, 0.54-0.57 |
// |                 |                       |                                         | 12 letters; 1.09-   |
// |                 |                       |                                         | 1.16 in a highway   |
//
// Figures: time over the fastest plain loop of the case in the same run (bench/, the ranges those
// of runs on a busy machine); 200 ants with one rule, with three rules and a shift, and with 16
// letters and a shift alike.
// - Branching, a switch on the heading with the wrap a compare in each case: one ant in a highway
//   repeats its turns, the processor predicts them and runs ahead of the chain of dependent loads.
//   Many ants' headings do not repeat, and it mispredicts.
// - Lookup, the heading's step from two small tables with the wrap a rare branch: as selects, the
//   wrap and its flag took about 15 instructions and pushed 7 values out of the registers (1.85
//   then, against 1.02 so).
// - Marked border: each of many ants is one word (its cell's offset, heading and rule) moved by
//   one add of a table entry, about 14 instructions an ant-step with two ants a round; one ant is
//   a pointer with a table row by heading. For the length of one call the border cells hold marks
//   of 0x80 and above, so an ant that stepped onto the border reads a mark at its next step and
//   wraps on a branch that is almost never taken. Marking costs about 3 microseconds (each column
//   cell is a cache line of its own), hence the calls' threshold. A guard puts the border back
//   however the call ends, and nothing reads the screen while a call runs (the window presents
//   only between calls; each atlas worker has a screen of its own): ant_step_marked.cpp.
// - Leaf, for the page: in WebAssembly the call of the rare move inside the words form's loop
//   made the browser's compiler spill and reload the loop's values at every step, and the field
//   and each table needed its base added (about 20 instructions a step, against 15 natively). The
//   leaf loop calls nothing and counts nothing (a word on a border cell after the last ant ends
//   it), and its words hold addresses: 15 instructions a step in Chromium's code. The page's figure
//   is its replay of 200 ants (bench/web_speed.mjs, medians of tries in turn with virn-render).
//   Natively the compiler keeps the words form in registers as it is, and the leaf loop is the
//   slower by a tenth, so the native build keeps the words form. Measured in the page and of no
//   effect: -flto, -msimd128; the add and the colour side by side in one table, 16 bytes an entry,
//   was slower.
// - The timed choice: one ant's phases change as the run goes, so the two forms are timed on a
//   chunk each now and then and the faster runs; the trials are spaced out while they confirm
//   the choice, and in a highway the border is marked only for a trial.
// Measured and of no effect (0-4 %): -march=native, target_clones, prefetching, two ants
// interleaved by hand, huge pages, separate arrays for x, y and heading, two tables instead of
// the packed move byte, the per-pass call.
//
// Sections: the colour shift, the tables and the careful path; the passes of many ants; the
// branching loop of a single ant; the timed choice; the plan and the entry points.
#include "engine/ant_step_forms.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace virn {

namespace antstep {
namespace {

constexpr int shiftedColour(int state, int shift) {
    if (state <= 0) return 0;
    int colour = state + shift;
    return colour > 15 ? 1 : colour;
}

constexpr int unshiftedState(int colour, int shift) {
    if (colour <= 0) return 0;  // -1, a pixel outside the screen, reads as empty too
    int state = colour - shift;
    return state < 1 ? 15 : state;
}

// The count of states is the rule's length, which also keeps the letter inside the rule.
int statesOf(const StepPlan& plan, int r) {
    return std::min<int>(plan.stateCounts[r], int(plan.rules[r].size()));
}

// What the careful path does to a cell of this colour, packed as in the plan's tables.
std::uint8_t tableMove(int colour, const std::string& rule, int states, int shift) {
    int c = unshiftedState(colour, shift);
    if (c >= states) c = 0;
    const char letter = states > 0 ? rule[std::size_t(c)] : 'F';
    if (++c >= states) c = 0;
    return std::uint8_t(shiftedColour(c, shift) | turnOfLetter(letter) << 4);
}

int carefulAnt(const StepPlan& plan, int i, Screen& screen) {
    const int r = (i - 1) % plan.ruleCount + 1;
    return strayStep(plan.ants[i], plan.rules[r].data(), statesOf(plan, r), plan.shift, plan.arena, screen);
}

// The field as locals: the cell writes cannot then make the compiler read the plan again.
struct Field {
    std::uint8_t* pixels;
    std::ptrdiff_t width;
    Arena a;
    unsigned innerWidth, innerHeight;
    explicit Field(const StepPlan& plan)
        : pixels(plan.pixels), width(plan.width), a(plan.arena), innerWidth(unsigned(a.right - a.left - 1)),
          innerHeight(unsigned(a.bottom - a.top - 1)) {}
};

// How an ant in the arena takes its step after the lookup of its move and the store: by a branch
// on the heading, or looked up in two small tables. Only the axis moved along can leave the
// interior.
enum class HeadingStep { branch, lookup };

template <HeadingStep how>
[[gnu::always_inline]] inline int moveInArena(const Field& field, Ant& self, const std::uint8_t* moves) {
    const Arena& a = field.a;
    int x = self.x, y = self.y;
    std::uint8_t* cell = field.pixels + y * field.width + x;
    const unsigned move = moves[*cell];
    // The heading before the store, which may alias anything the compiler would read after it.
    const int h = (self.heading + int(move >> 4)) & 3;
    *cell = std::uint8_t(move & 15);
    int wallHit = 0;
    if constexpr (how == HeadingStep::branch) {
        switch (h) {
            case 0: if (--y <= a.top) [[unlikely]] y = a.bottom - 1, wallHit = 1; break;
            case 1: if (++x >= a.right) [[unlikely]] x = a.left + 1, wallHit = 1; break;
            case 2: if (++y >= a.bottom) [[unlikely]] y = a.top + 1, wallHit = 1; break;
            default: if (--x <= a.left) [[unlikely]] x = a.right - 1, wallHit = 1; break;
        }
    } else {
        x += headingStepX[h];
        y += headingStepY[h];
        if ((unsigned(x - a.left - 1) >= field.innerWidth) | (unsigned(y - a.top - 1) >= field.innerHeight)) [[unlikely]] {
            x = x <= a.left ? a.right - 1 : x >= a.right ? a.left + 1 : x;
            y = y <= a.top ? a.bottom - 1 : y >= a.bottom ? a.top + 1 : y;
            wallHit = 1;
        }
    }
    self = Ant{x, y, h};
    return wallHit;
}

// In unsigned arithmetic, so that any coordinate an edited file gives, however far out, compares
// without overflow.
bool insideInterior(const Arena& a, int x, int y) {
    return unsigned(x) - unsigned(a.left + 1) < unsigned(a.right - a.left - 1) &&
           unsigned(y) - unsigned(a.top + 1) < unsigned(a.bottom - a.top - 1);
}

// Ant i once, whether in the arena or not; requires tablesFit.
[[gnu::always_inline]] inline int stepOne(const StepPlan& plan, int i, Screen& screen) {
    Ant& self = plan.ants[i];
    if (!insideInterior(plan.arena, self.x, self.y)) [[unlikely]] return carefulAnt(plan, i, screen);
    return moveInArena<HeadingStep::lookup>(Field(plan), self, plan.antMoves[i]);
}

// Every ant once. `checked`: some ant may be outside the arena and take the careful path;
// `oneRule`: every ant has rule 1.
template <HeadingStep how, bool checked, bool oneRule>
int passInArena(const StepPlan& plan, Screen& screen) {
    int wallHit = 0;
    const Field field(plan);
    const std::uint8_t* const rule1 = plan.antMoves[1];
    const std::uint8_t* const* const antMoves = plan.antMoves;
    Ant* const ants = plan.ants;
    const int count = plan.antCount;
    for (int i = 1; i <= count; ++i) {
        Ant& self = ants[i];
        if (checked && !insideInterior(field.a, self.x, self.y)) [[unlikely]] {
            wallHit |= carefulAnt(plan, i, screen);
            continue;
        }
        wallHit |= moveInArena<how>(field, self, oneRule ? rule1 : antMoves[i]);
    }
    return wallHit;
}

// Every ant by the careful path, for plans without tables.
int carefulPass(const StepPlan& plan, Screen& screen) {
    int wallHit = 0;
    for (int i = 1; i <= plan.antCount; ++i) wallHit |= carefulAnt(plan, i, screen);
    return wallHit;
}

template <int (*pass)(const StepPlan&, Screen&)>
long passesOf(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit) {
    long done = 0;
    while (done < passes) {
        wallHit = pass(plan, screen);
        ++done;
        if (stopAtWall && wallHit) break;
    }
    return done;
}

}  // namespace

namespace {

// An edited file may put an ant, or an arena edge, anywhere in int's range: the step is worked out
// in 64 bits and the result brought back into int's range.
int clampedToInt(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Reads outside the screen count as empty, writes there are dropped, and only the axis the ant
// moves along wraps, exactly as the step table says.
int strayStep(Ant& ant, const char* rule, int states, int shift, const Arena& a, Screen& screen) {
    std::int64_t x = ant.x, y = ant.y;
    int c = unshiftedState(screen.pixel(ant.x, ant.y), shift);
    if (c >= states) c = 0;
    const char letter = states > 0 ? rule[c] : 'F';
    if (++c >= states) c = 0;
    screen.setPixel(ant.x, ant.y, shiftedColour(c, shift));
    const int h = (ant.heading + turnOfLetter(letter)) & 3;
    const std::int64_t left = a.left, right = a.right, top = a.top, bottom = a.bottom;
    int wallHit = 0;
    switch (h) {
        case 0: if (--y < top + 1) y = bottom - 1, wallHit = 1; break;
        case 1: if (++x > right - 1) x = left + 1, wallHit = 1; break;
        case 2: if (++y > bottom - 1) y = top + 1, wallHit = 1; break;
        default: if (--x < left + 1) x = right - 1, wallHit = 1; break;
    }
    ant = Ant{clampedToInt(x), clampedToInt(y), h};
    return wallHit;
}

// The ant's position lives in registers for the whole call; the heading decides the step by a
// branch, which the processor predicts well while the ant builds a highway.
long singleAntBranching(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit) {
    const Arena a = plan.arena;
    Ant& ant = plan.ants[1];
    const std::uint8_t* moves = plan.antMoves[1];
    std::uint8_t* const pixels = plan.pixels;
    const std::ptrdiff_t width = plan.width;
    int x = ant.x, y = ant.y, h = ant.heading & 3;
    long done = 0, lastWrap = -1;
    while (done < passes) {
        std::uint8_t* cell = pixels + y * width + x;
        const unsigned move = moves[*cell];
        *cell = std::uint8_t(move & 15);
        h = (h + int(move >> 4)) & 3;
        ++done;
        switch (h) {
            case 0: if (--y <= a.top) [[unlikely]] { y = a.bottom - 1; goto wrapped; } continue;
            case 1: if (++x >= a.right) [[unlikely]] { x = a.left + 1; goto wrapped; } continue;
            case 2: if (++y >= a.bottom) [[unlikely]] { y = a.top + 1; goto wrapped; } continue;
            default: if (--x <= a.left) [[unlikely]] { x = a.right - 1; goto wrapped; } continue;
        }
    wrapped:
        lastWrap = done;
        if (stopAtWall) break;
    }
    ant = Ant{x, y, h};
    wallHit = int(lastWrap == done);
    return done;
}

namespace {

template <HeadingStep how>
long manyAntsIn(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit) {
    if (!antsInArena(plan)) return passesOf<passInArena<how, true, false>>(plan, screen, passes, stopAtWall, wallHit);
    if (plan.ruleCount == 1) return passesOf<passInArena<how, false, true>>(plan, screen, passes, stopAtWall, wallHit);
    return passesOf<passInArena<how, false, false>>(plan, screen, passes, stopAtWall, wallHit);
}

}  // namespace

long manyAntsBranching(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit) {
    return manyAntsIn<HeadingStep::branch>(plan, screen, passes, stopAtWall, wallHit);
}

long manyAntsLookup(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit) {
    return manyAntsIn<HeadingStep::lookup>(plan, screen, passes, stopAtWall, wallHit);
}

namespace {

// Iterations in chunks of about 4096 ant-steps, each in the form chosen at the last trial: the
// branching one or its rival (the pointer for one ant, the lookup form for many in short calls);
// a trial times one chunk in each form, every 16 to 512 chunks. Both forms make the same moves,
// so the choice changes only the speed.
template <class Branching, class Rival>
long chosenForm(const StepPlan& plan, long passes, int& wallHit, Branching branching, Rival rival) {
    using Clock = std::chrono::steady_clock;
    constexpr int maxSpacing = 512;
    const long chunk = std::max(1L, 4096L / std::max(plan.antCount, 1));
    StepPlan::FormChoice& choice = plan.choice;
    long done = 0;
    while (done < passes) {
        const long n = std::min(chunk, passes - done);
        long made;
        if (n == chunk && choice.chunksToTrial <= 0) {
            const bool timingBranching = choice.chunksToTrial == 0;
            const Clock::time_point start = Clock::now();
            made = timingBranching ? branching(n, wallHit) : rival(n, wallHit);
            const double nanos =
                double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) /
                double(std::max(made, 1L));
            if (timingBranching) {
                choice.branchingNanos = nanos;
                choice.chunksToTrial = -1;
            } else {
                // A trial that confirms the choice costs a slow chunk for nothing: space them out
                // while the ants' phase lasts, and come back to short spacing when it changes.
                // The form in use is left only for one at least a tenth faster, so that a chunk
                // slowed by something else on the machine does not switch a good choice.
                const bool branchingNow = choice.branching ? !(nanos < 0.9 * choice.branchingNanos)
                                                           : choice.branchingNanos < 0.9 * nanos;
                choice.trialSpacing = branchingNow == choice.branching ? std::min(choice.trialSpacing * 2, maxSpacing) : 16;
                choice.branching = branchingNow;
                choice.chunksToTrial = choice.trialSpacing;
            }
        } else {
            if (n == chunk) --choice.chunksToTrial;
            made = choice.branching ? branching(n, wallHit) : rival(n, wallHit);
        }
        done += made;
        if (made < n) break;  // stopped after a wall hit
    }
    return done;
}

template <bool checked, bool oneRule>
long manyAnts(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit) {
    return chosenForm(
        plan, passes, wallHit,
        [&](long n, int& hit) {
            return passesOf<passInArena<HeadingStep::branch, checked, oneRule>>(plan, screen, n, stopAtWall, hit);
        },
        [&](long n, int& hit) {
            return passesOf<passInArena<HeadingStep::lookup, checked, oneRule>>(plan, screen, n, stopAtWall, hit);
        });
}

// Marking the border costs a read and two writes of each of its cells (about 2,700 at 800 x 600)
// per call: worth it once the call makes at least as many ant-steps.
bool worthMarking(const StepPlan& plan, long passes) {
    const Arena& a = plan.arena;
    const long borderCells = 2L * (a.right - a.left - 1) + 2L * (a.bottom - a.top - 1);
    return plan.border.fit && passes >= borderCells / plan.antCount + 1;
}

}  // namespace

}  // namespace antstep

int stateColour(int state, int colourShift) { return antstep::shiftedColour(state, colourShift); }
int colourState(int colour, int colourShift) { return antstep::unshiftedState(colour, colourShift); }
std::uint8_t cellMove(int colour, const std::string& rule, int colourShift) {
    return antstep::tableMove(colour, rule, int(rule.size()), colourShift);
}

void makeStepPlan(StepPlan& plan, ProgramState& state, Screen& screen) {
    using namespace antstep;
    const RuleTable& table = state.ruleTable;
    plan.ruleCount = std::max(0, std::min<int>(table.ruleCount, int(std::min(table.rules.size(), table.stateCounts.size())) - 1));
    plan.rules = table.rules.data();
    plan.stateCounts = table.stateCounts.data();
    plan.antCount = std::max(0, std::min<int>(state.antCount, int(state.antTable.ants.size()) - 1));
    plan.ants = state.antTable.ants.data();
    plan.shift = state.colourShift;
    plan.arena = state.arena;
    plan.width = screen.width();
    plan.pixels = screen.pixels();
    plan.border.fit = false;
    const Arena& a = plan.arena;
    // The tables need the whole arena on the screen, an interior, and a shift that keeps every
    // colour within 0..15.
    plan.tablesFit = plan.ruleCount >= 1 && plan.shift >= 0 && plan.shift < 16 && a.left >= 0 && a.top >= 0 &&
                     a.right < screen.width() && a.bottom < screen.height() && a.right - a.left >= 2 &&
                     a.bottom - a.top >= 2;
    if (!plan.tablesFit) return;
    // Only the rules some ant uses are needed.
    const int used = std::min(plan.ruleCount, plan.antCount);
    for (int r = 1; r <= used; ++r)
        for (int colour = 0; colour < 256; ++colour)
            plan.moves[r][colour] = tableMove(colour, plan.rules[r], statesOf(plan, r), plan.shift);
    for (int i = 1; i <= plan.antCount; ++i) plan.antMoves[i] = plan.moves[(i - 1) % plan.ruleCount + 1];
    makeBorderTables(plan, screen.height());
}

int stepAnts(const StepPlan& plan, Screen& screen, Platform& platform, std::int32_t delay) {
    if (delay <= 0) {
        int wallHit = 0;
        stepPasses(plan, screen, 1, false, wallHit);
        return wallHit;
    }
    // A key that arrives during a wait ends the waits of this iteration, so that it is seen at the
    // next poll; the ants still all move, in order, and the picture is the same.
    int wallHit = 0;
    bool waiting = true;
    for (int i = 1; i <= plan.antCount; ++i) {
        wallHit |= plan.tablesFit ? antstep::stepOne(plan, i, screen) : antstep::carefulAnt(plan, i, screen);
        if (waiting && platform.stepDelay(delay)) waiting = false;
    }
    return wallHit;
}

long stepPasses(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit) {
    using namespace antstep;
    wallHit = 0;
    if (plan.ruleCount < 1 || passes <= 0) return 0;
    if (!plan.tablesFit) return passesOf<carefulPass>(plan, screen, passes, stopAtWall, wallHit);
    const bool inArena = antsInArena(plan);
    if (inArena && worthMarking(plan, passes)) {
        if (plan.antCount > 1) {
            const BorderGuard marked(plan);
            return manyAntsMarked(plan, passes, stopAtWall, wallHit);
        }
        // Marked only once the pointer form is wanted: in a highway the branching form runs on
        // with the border as it is.
        std::optional<BorderGuard> marked;
        return chosenForm(
            plan, passes, wallHit,
            [&](long n, int& hit) { return singleAntBranching(plan, n, stopAtWall, hit); },
            [&](long n, int& hit) {
                if (!marked) marked.emplace(plan);
                return singleAntPointer(plan, n, stopAtWall, hit);
            });
    }
    if (plan.antCount == 1 && inArena) return singleAntBranching(plan, passes, stopAtWall, wallHit);
    // Ants inside the arena stay inside, so only a plan with strays checks each ant.
    if (!inArena) return manyAnts<true, false>(plan, screen, passes, stopAtWall, wallHit);
    if (plan.ruleCount == 1) return manyAnts<false, true>(plan, screen, passes, stopAtWall, wallHit);
    return manyAnts<false, false>(plan, screen, passes, stopAtWall, wallHit);
}

bool antsInArena(const StepPlan& plan) {
    if (!plan.tablesFit) return false;
    for (int i = 1; i <= plan.antCount; ++i)
        if (!antstep::insideInterior(plan.arena, plan.ants[i].x, plan.ants[i].y)) return false;
    return true;
}

}  // namespace virn
