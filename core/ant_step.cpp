// The ant step: one iteration moves every ant of the run once, reading and writing the pixel
// field in place. The in-arena path is inline in the header; the careful path for stray ants is here.
#include "core/ant_step.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace virn {

int stateColour(int state, int colourShift) { return antstep::shiftedColour(state, colourShift); }
int colourState(int colour, int colourShift) { return antstep::unshiftedState(colour, colourShift); }

void antStep(ProgramState& state, Screen& screen, Platform& platform) {
    state.wallHit = 0;
    const StepPlan plan = makeStepPlan(state, screen);
    if (plan.ruleCount < 1) return;
    state.wallHit = stepAnts(plan, screen, platform, state.stepDelay);
    screen.touch();
}

namespace antstep {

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
    const int h = (ant.heading + turnOf(letter)) & 3;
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

}  // namespace antstep

}  // namespace virn
