// The ant step: one iteration moves every ant of the run once, reading and writing the pixel
// field in place. The in-arena path is inline in the header; the careful path for stray ants is here.
#include "core/ant_step.h"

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

// Reads outside the screen count as empty, writes there are dropped, and only the axis the ant
// moves along wraps, exactly as the step table says.
int strayStep(Ant& ant, const char* rule, int states, int shift, const Arena& a, Screen& screen) {
    int x = ant.x, y = ant.y;
    int c = unshiftedState(screen.pixel(x, y), shift);
    if (c >= states) c = 0;
    const char letter = states > 0 ? rule[c] : 'F';
    if (++c >= states) c = 0;
    screen.setPixel(x, y, shiftedColour(c, shift));
    const int h = (ant.heading + turnOf(letter)) & 3;
    int wallHit = 0;
    switch (h) {
        case 0: if (--y < a.top + 1) y = a.bottom - 1, wallHit = 1; break;
        case 1: if (++x > a.right - 1) x = a.left + 1, wallHit = 1; break;
        case 2: if (++y > a.bottom - 1) y = a.top + 1, wallHit = 1; break;
        default: if (--x < a.left + 1) x = a.right - 1, wallHit = 1; break;
    }
    ant = Ant{x, y, h};
    return wallHit;
}

}  // namespace antstep

}  // namespace virn
