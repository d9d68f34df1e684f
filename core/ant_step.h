// The ant step: one iteration moves every ant of the run once over the pixel field.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/program_state.h"
#include "screen/platform.h"

namespace virn {

// Moves ants 1..antCount once each, in order, and sets wallHit when any wrapped at a wall. After
// each ant's move it waits stepDelay units through the platform (no call at all when 0).
// Requires ruleCount >= 1.
void antStep(ProgramState& state, Screen& screen, Platform& platform);

// The colour a state is painted in under a colour shift, and the state a colour reads as.
int stateColour(int state, int colourShift);
int colourState(int colour, int colourShift);

// What the step reads that does not change while a run goes on: the rule table, the ants, the
// colour shift, the arena and the field. A loop that steps pass after pass (the run loop) makes it
// once and calls stepAnts with it, so a pass costs little more than the moves themselves. Valid
// until the rule table, the ant count, the shift, the arena or the screen size change.
struct StepPlan {
    const std::string* rules = nullptr;
    const std::int16_t* stateCounts = nullptr;
    int ruleCount = 0;  // 0: nothing to step
    Ant* ants = nullptr;
    int antCount = 0;
    int shift = 0;
    Arena arena;
    int width = 0;
    std::uint8_t* pixels = nullptr;
    const std::uint8_t* stateOf = nullptr;  // null: every ant takes the careful path
    const std::uint8_t* colourOf = nullptr;
};

inline StepPlan makeStepPlan(ProgramState& state, Screen& screen);
// Moves the ants of the plan once each, waiting `delay` units after each when above 0; returns
// the wall hit flag of this iteration.
inline int stepAnts(const StepPlan& plan, Screen& screen, Platform& platform, std::int32_t delay);

namespace antstep {

// Heading change of a move letter; anything that is not L, R or B goes straight on.
constexpr int turnOf(char letter) {
    switch (letter) {
        case 'L': return 3;  // a quarter turn left is three quarter turns right
        case 'R': return 1;
        case 'B': return 2;
        default: return 0;
    }
}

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

// Lookup tables that keep the in-arena path free of unpredictable branches: the state a colour
// reads as and the colour a state is painted in, for every colour shift, and the turn of a letter.
struct StepTables {
    std::uint8_t stateOf[16][256] = {};
    std::uint8_t colourOf[16][16] = {};
    std::uint8_t turn[256] = {};
};

constexpr StepTables buildTables() {
    StepTables t;
    for (int shift = 0; shift < 16; ++shift) {
        for (int colour = 0; colour < 256; ++colour) t.stateOf[shift][colour] = std::uint8_t(unshiftedState(colour, shift));
        for (int state = 0; state < 16; ++state) t.colourOf[shift][state] = std::uint8_t(shiftedColour(state, shift));
    }
    for (int letter = 0; letter < 256; ++letter) t.turn[letter] = std::uint8_t(turnOf(char(letter)));
    return t;
}

inline constexpr StepTables tables = buildTables();

// One ant by the letter of the algorithm, for ants that an edited file put outside the arena and
// for colour shifts beyond the tables. Returns 1 when the ant wrapped.
int strayStep(Ant& ant, const char* rule, int states, int shift, const Arena& a, Screen& screen);

}  // namespace antstep

inline StepPlan makeStepPlan(ProgramState& state, Screen& screen) {
    StepPlan plan;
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
    const Arena& a = plan.arena;
    // The fast path needs the whole arena on the screen and a shift the tables cover.
    if (plan.shift >= 0 && plan.shift < 16 && a.left >= 0 && a.top >= 0 && a.right < screen.width() &&
        a.bottom < screen.height()) {
        plan.stateOf = antstep::tables.stateOf[plan.shift];
        plan.colourOf = antstep::tables.colourOf[plan.shift];
    }
    return plan;
}

[[gnu::always_inline]] inline int stepAnts(const StepPlan& plan, Screen& screen, Platform& platform,
                                           std::int32_t delay) {
    using namespace antstep;
    const Arena a = plan.arena;
    const bool tablesFit = plan.stateOf != nullptr;
    int wallHit = 0;
    int r = 1;
    for (int i = 1; i <= plan.antCount; ++i) {
        Ant& self = plan.ants[i];
        const std::string& rule = plan.rules[r];
        // The count of states is the rule's length, which also keeps the letter inside the rule.
        const int states = std::min<int>(plan.stateCounts[r], int(rule.size()));
        r = r == plan.ruleCount ? 1 : r + 1;
        const int x = self.x, y = self.y;
        if (tablesFit && states > 0 && x > a.left && x < a.right && y > a.top && y < a.bottom) [[likely]] {
            std::uint8_t* cell = plan.pixels + std::size_t(y) * std::size_t(plan.width) + std::size_t(x);
            int c = plan.stateOf[*cell];
            c = c >= states ? 0 : c;  // a state this rule does not have counts as empty
            const auto letter = static_cast<unsigned char>(rule[std::size_t(c)]);
            c = c + 1 >= states ? 0 : c + 1;
            *cell = plan.colourOf[c];
            const int h = (self.heading + tables.turn[letter]) & 3;
            // Steps by heading without a table: x moves for odd headings (1 right, 3 left), y for even.
            int nx = x + (h & 1) * (2 - h), ny = y + (1 - (h & 1)) * (h - 1);
            // Only the axis moved along can leave the interior; each test is a plain select.
            const bool wrapLeft = nx <= a.left, wrapRight = nx >= a.right;
            const bool wrapTop = ny <= a.top, wrapBottom = ny >= a.bottom;
            nx = wrapLeft ? a.right - 1 : nx;
            nx = wrapRight ? a.left + 1 : nx;
            ny = wrapTop ? a.bottom - 1 : ny;
            ny = wrapBottom ? a.top + 1 : ny;
            wallHit |= int(wrapLeft | wrapRight | wrapTop | wrapBottom);
            self = Ant{nx, ny, h};
        } else {
            wallHit |= strayStep(self, rule.data(), states, plan.shift, a, screen);
        }
        if (delay > 0) platform.stepDelay(delay);
    }
    return wallHit;
}

}  // namespace virn
