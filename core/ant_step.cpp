// The ant step: one iteration moves every ant of the run once, reading and writing the pixel
// field in place. The plan turns the rules into tables once; the loops here read only those, and
// the careful path for stray ants follows the algorithm letter by letter.
#include "core/ant_step.h"

#include <algorithm>
#include <cstddef>

namespace virn {

namespace antstep {
namespace {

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

// The step of a heading: 0 up, 1 right, 2 down, 3 left.
constexpr int stepX[4] = {0, 1, 0, -1};
constexpr int stepY[4] = {-1, 0, 1, 0};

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
    return std::uint8_t(shiftedColour(c, shift) | turnOf(letter) << 4);
}

bool insideArena(const Arena& a, int x, int y) { return x > a.left && x < a.right && y > a.top && y < a.bottom; }

int carefulAnt(const StepPlan& plan, int i, Screen& screen) {
    const int r = (i - 1) % plan.ruleCount + 1;
    return strayStep(plan.ants[i], plan.rules[r].data(), statesOf(plan, r), plan.shift, plan.arena, screen);
}

// Ant i once. In the arena with tables it is a lookup, a store and selects; only the axis moved
// along can leave the interior, and each wall test is a plain select.
[[gnu::always_inline]] inline int stepOne(const StepPlan& plan, int i, Screen& screen) {
    const Arena a = plan.arena;
    Ant& self = plan.ants[i];
    const int x = self.x, y = self.y;
    if (!plan.tablesFit || unsigned(x - a.left - 1) >= unsigned(a.right - a.left - 1) ||
        unsigned(y - a.top - 1) >= unsigned(a.bottom - a.top - 1)) [[unlikely]]
        return carefulAnt(plan, i, screen);
    std::uint8_t* cell = plan.pixels + std::ptrdiff_t(y) * plan.width + x;
    const unsigned move = plan.antMoves[i][*cell];
    *cell = std::uint8_t(move & 15);
    const int h = (self.heading + int(move >> 4)) & 3;
    // x moves for odd headings (1 right, 3 left), y for even ones.
    int nx = x + (h & 1) * (2 - h), ny = y + (1 - (h & 1)) * (h - 1);
    const bool wrapLeft = nx <= a.left, wrapRight = nx >= a.right;
    const bool wrapTop = ny <= a.top, wrapBottom = ny >= a.bottom;
    nx = wrapLeft ? a.right - 1 : nx;
    nx = wrapRight ? a.left + 1 : nx;
    ny = wrapTop ? a.bottom - 1 : ny;
    ny = wrapBottom ? a.top + 1 : ny;
    self = Ant{nx, ny, h};
    return int(wrapLeft | wrapRight | wrapTop | wrapBottom);
}

int passOnce(const StepPlan& plan, Screen& screen) {
    int wallHit = 0;
    for (int i = 1; i <= plan.antCount; ++i) wallHit |= stepOne(plan, i, screen);
    return wallHit;
}

}  // namespace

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

// The ant's position lives in registers for the whole call; the heading decides the step by a
// branch, which the processor predicts well while the ant builds a highway.
long singleAntBranching(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit) {
    const Arena a = plan.arena;
    Ant& ant = plan.ants[1];
    const std::uint8_t* moves = plan.antMoves[1];
    std::uint8_t* const pixels = plan.pixels;
    const std::ptrdiff_t width = plan.width;
    int x = ant.x, y = ant.y, h = ant.heading & 3, hit = 0;
    long done = 0;
    while (done < passes) {
        std::uint8_t* cell = pixels + y * width + x;
        const unsigned move = moves[*cell];
        *cell = std::uint8_t(move & 15);
        h = (h + int(move >> 4)) & 3;
        ++done;
        hit = 0;
        switch (h) {
            case 0: if (--y <= a.top) y = a.bottom - 1, hit = 1; break;
            case 1: if (++x >= a.right) x = a.left + 1, hit = 1; break;
            case 2: if (++y >= a.bottom) y = a.top + 1, hit = 1; break;
            default: if (--x <= a.left) x = a.right - 1, hit = 1; break;
        }
        if (hit && stopAtWall) break;
    }
    ant = Ant{x, y, h};
    wallHit = hit;
    return done;
}

// The same with the move looked up by heading and colour: the chain from one cell to the next is
// two loads and an add, with no branch but the rare wrap.
long singleAntLookedUp(const StepPlan& plan, long passes, bool stopAtWall, int& wallHit) {
    const Arena a = plan.arena;
    Ant& ant = plan.ants[1];
    std::uint8_t* const pixels = plan.pixels;
    const std::ptrdiff_t width = plan.width;
    const unsigned innerWidth = unsigned(a.right - a.left - 1), innerHeight = unsigned(a.bottom - a.top - 1);
    int x = ant.x, y = ant.y, hit = 0;
    unsigned h = unsigned(ant.heading) & 3;
    std::ptrdiff_t at = y * width + x;
    long done = 0;
    while (done < passes) {
        const HeadedMove move = plan.single[h][pixels[at]];
        pixels[at] = move.colour;
        h = move.heading;
        x += move.dx;
        y += move.dy;
        at += move.offset;
        ++done;
        hit = 0;
        if (unsigned(x - a.left - 1) >= innerWidth || unsigned(y - a.top - 1) >= innerHeight) [[unlikely]] {
            x = x <= a.left ? a.right - 1 : x >= a.right ? a.left + 1 : x;
            y = y <= a.top ? a.bottom - 1 : y >= a.bottom ? a.top + 1 : y;
            at = y * width + x;
            hit = 1;
            if (stopAtWall) break;
        }
    }
    ant = Ant{x, y, int(h)};
    wallHit = hit;
    return done;
}

}  // namespace antstep

int stateColour(int state, int colourShift) { return antstep::shiftedColour(state, colourShift); }
int colourState(int colour, int colourShift) { return antstep::unshiftedState(colour, colourShift); }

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
    if (plan.antCount != 1) return;
    for (int h = 0; h < 4; ++h)
        for (int colour = 0; colour < 256; ++colour) {
            const unsigned move = plan.moves[1][colour];
            const int next = (h + int(move >> 4)) & 3;
            plan.single[h][colour] = HeadedMove{std::int32_t(stepY[next] * plan.width + stepX[next]),
                                                std::int8_t(stepX[next]), std::int8_t(stepY[next]),
                                                std::uint8_t(next), std::uint8_t(move & 15)};
        }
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
        wallHit |= antstep::stepOne(plan, i, screen);
        if (waiting && platform.stepDelay(delay)) waiting = false;
    }
    return wallHit;
}

long stepPasses(const StepPlan& plan, Screen& screen, long passes, bool stopAtWall, int& wallHit) {
    using namespace antstep;
    wallHit = 0;
    if (plan.ruleCount < 1 || passes <= 0) return 0;
    if (plan.tablesFit && plan.antCount == 1 && insideArena(plan.arena, plan.ants[1].x, plan.ants[1].y))
        return singleAntLookedUp(plan, passes, stopAtWall, wallHit);
    long done = 0;
    while (done < passes) {
        wallHit = passOnce(plan, screen);
        ++done;
        if (stopAtWall && wallHit) break;
    }
    return done;
}

void antStep(ProgramState& state, Screen& screen, Platform& platform) {
    state.wallHit = 0;
    if (state.ruleTable.ruleCount < 1) return;
    // Made per call: a loop of many iterations makes its plan once instead.
    StepPlan plan;
    makeStepPlan(plan, state, screen);
    if (plan.ruleCount < 1) return;
    state.wallHit = stepAnts(plan, screen, platform, state.stepDelay);
    screen.touch();
}

}  // namespace virn
