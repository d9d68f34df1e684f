// The ant step: one iteration moves every ant of the run once, reading and writing the pixel
// field in place.
#include "core/ant_step.h"

#include <algorithm>
#include <cstdint>

namespace virn {

namespace {

// Heading change of a move letter; anything that is not L, R or B goes straight on.
inline int turnOf(char letter) {
    switch (letter) {
        case 'L': return 3;  // a quarter turn left is three quarter turns right
        case 'R': return 1;
        case 'B': return 2;
        default: return 0;
    }
}

inline int shiftedColour(int state, int shift) {
    if (state <= 0) return 0;
    int colour = state + shift;
    return colour > 15 ? 1 : colour;
}

inline int unshiftedState(int colour, int shift) {
    if (colour <= 0) return 0;  // -1, a pixel outside the screen, reads as empty too
    int state = colour - shift;
    return state < 1 ? 15 : state;
}

}  // namespace

int stateColour(int state, int colourShift) { return shiftedColour(state, colourShift); }
int colourState(int colour, int colourShift) { return unshiftedState(colour, colourShift); }

void antStep(ProgramState& state, Screen& screen, Platform& platform) {
    state.wallHit = 0;
    const RuleTable& table = state.ruleTable;
    const int ruleCount = std::min<int>(table.ruleCount, int(table.rules.size()) - 1);
    if (ruleCount < 1) return;
    const int antCount = std::min<int>(state.antCount, int(state.antTable.ants.size()) - 1);
    const int shift = state.colourShift;
    const Arena& a = state.arena;
    const int width = screen.width(), height = screen.height();
    std::uint8_t* const pixels = screen.pixels();
    const std::int32_t delay = state.stepDelay;
    int wallHit = 0;
    int r = 1;
    Ant* ant = state.antTable.ants.data();
    for (int i = 1; i <= antCount; ++i) {
        Ant& self = ant[i];
        const std::string& rule = table.rules[std::size_t(r)];
        // The count of states is the rule's length, which also keeps the letter inside the rule.
        const int states = std::min<int>(table.stateCounts[std::size_t(r)], int(rule.size()));
        if (++r > ruleCount) r = 1;
        int x = self.x, y = self.y;
        const bool onScreen = unsigned(x) < unsigned(width) && unsigned(y) < unsigned(height);
        std::uint8_t* cell = onScreen ? pixels + std::size_t(y) * std::size_t(width) + std::size_t(x) : nullptr;
        int c = unshiftedState(onScreen ? int(*cell) : -1, shift);
        if (c >= states) c = 0;  // a state this rule does not have counts as empty
        const char letter = states > 0 ? rule[std::size_t(c)] : 'F';
        if (++c >= states) c = 0;
        if (cell) *cell = std::uint8_t(shiftedColour(c, shift));
        const int h = (self.heading + turnOf(letter)) & 3;
        switch (h) {
            case 0: if (--y < a.top + 1) y = a.bottom - 1, wallHit = 1; break;
            case 1: if (++x > a.right - 1) x = a.left + 1, wallHit = 1; break;
            case 2: if (++y > a.bottom - 1) y = a.top + 1, wallHit = 1; break;
            default: if (--x < a.left + 1) x = a.right - 1, wallHit = 1; break;
        }
        self.x = x;
        self.y = y;
        self.heading = h;
        if (delay > 0) platform.stepDelay(delay);
    }
    state.wallHit = wallHit;
    screen.touch();
}

}  // namespace virn
