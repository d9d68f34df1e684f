// Ant placement: random positions, or the X / Y / direction questions, and the pause conditions.
#include "dialogue/placement.h"

#include <cmath>
#include <string>

#include "engine/rule_set.h"
#include "engine/history_log.h"
#include "engine/random_placement.h"
#include "engine/screen_setup.h"

namespace virn {

namespace {

// The three letters of one axis: low quarter, centre, high quarter.
struct Axis {
    char lowLetter, highLetter;
    // `low` and `high` are the border lines themselves, so a usable coordinate runs from `low` + 1
    // to `high` - 1.
    int low, high, centre;
};

// One coordinate question: the prompt at `promptColumn`, the value echoed at `promptColumn` + 2.
double askCoordinate(Context& ctx, const Axis& axis, int promptColumn, const char* prompt, int blanks,
                     bool& fellBack) {
    Screen& screen = ctx.screen;
    screen.locate(1, promptColumn);
    const std::string answer = upperCase(linePrompt(ctx.platform, prompt));
    double value = leadingNumber(answer);
    const int span = axis.high - axis.low;
    // A quarter of the span, rounded down and counted from the low border: with borders at 10 and
    // 111, the low letter gives 10 + 25 = 35 and the high letter 10 + 75 = 85.
    if (answer.size() == 1 && answer[0] == axis.lowLetter) value = axis.low + std::floor(span * 0.25);
    if (answer == "C") value = axis.centre;
    if (answer.size() == 1 && answer[0] == axis.highLetter) value = axis.low + std::floor(span * 0.75);
    if (!(value >= axis.low + 1 && value <= axis.high - 1)) {  // also catches NaN
        value = randomCoordinate(ctx.state, axis.low, axis.high);
        // Set here and not reset between ants: one random coordinate is enough to drop the wall
        // question for the whole run.
        fellBack = true;
    }
    screen.locate(1, promptColumn + 2);
    // The blanks wipe the typed answer up to column 79 (27 + 53 - 1 for X, 37 + 43 - 1 for Y)
    // before the value takes its place.
    screen.printLine(std::string(std::size_t(blanks), ' '));
    screen.locate(1, promptColumn + 2);
    // Only the echo is cut to single precision; the caller gets the full value.
    screen.printLine(numberText(double(float(value))));
    return value;
}

int askHeading(Context& ctx) {
    ctx.screen.locate(1, 45);
    const std::string answer = upperCase(linePrompt(ctx.platform, "Direction (URDL): "));
    if (answer == "U") return 0;
    if (answer == "R") return 1;
    if (answer == "D") return 2;
    if (answer == "L") return 3;
    // A random heading leaves `fellBack` alone, so the wall question can still follow.
    return randomHeading(ctx.state);
}

void askAnt(Context& ctx, int i, Ant& ant, bool& fellBack) {
    ProgramState& s = ctx.state;
    Screen& screen = ctx.screen;
    const Arena& a = s.arena;
    screen.printLine("(empty X/Y/Dir for random, LCR or num for X, TCB or num for Y)");
    screen.locate(1, 16);
    screen.printLine(std::string(64, ' '));
    screen.locate(1, 16);
    screen.print("Ant");
    screen.printInt(i);
    screen.printLine();
    const double x = askCoordinate(ctx, Axis{'L', 'R', a.left, a.right, a.centreX}, 25, "X: ", 53, fellBack);
    const double y = askCoordinate(ctx, Axis{'T', 'B', a.top, a.bottom, a.centreY}, 35, "Y: ", 43, fellBack);
    ant.heading = askHeading(ctx);
    // In range already, so the rounded values stay strictly inside the border.
    ant.x = int(roundHalfEven(x));
    ant.y = int(roundHalfEven(y));
}


void askPauseConditions(Context& ctx, bool fellBack) {
    ProgramState& s = ctx.state;
    // The wall question comes only when every coordinate was given by the user.
    if (!fellBack) {
        clearMessageArea(ctx.screen);
        const std::string answer = linePrompt(ctx.platform, "Pause on wall hit? ");
        if (!answer.empty() && (answer[0] == 'Y' || answer[0] == 'y')) s.pauseOnWallHit = 1;
    }
    // Asked unless the wall pause was chosen; `pauseAtIteration` then keeps its earlier value.
    if (s.pauseOnWallHit == 0) {
        clearMessageArea(ctx.screen);
        const std::string answer = linePrompt(ctx.platform, "Pause at iteration number (just enter for none): ");
        s.pauseAtIteration = roundToInt32(leadingNumber(answer));
    }
}

}  // namespace

void placeAnts(Context& ctx) {
    ProgramState& s = ctx.state;
    Screen& screen = ctx.screen;
    bool fellBack = false;
    // Cleared first, since askPauseConditions only ever sets it and may not run at all.
    s.pauseOnWallHit = 0;
    drawTitleHeader(s, screen);
    screen.locate(2, 1);
    for (int i = 1; i <= s.antCount; ++i) {
        // Ants count from 1, so slot 0 is not touched here.
        Ant& ant = s.antTable.ants[std::size_t(i)];
        if (s.promptingEnabled == 1) askAnt(ctx, i, ant, fellBack);
        else placeAtRandom(s, ant);
        screen.setPixel(ant.x, ant.y, 0);
        // Only the index is passed, so the ant's position and heading must already be in the
        // table.
        recordAntStart(s, i);
    }
    screen.locate(2, 1);
    screen.printLine(std::string(80, ' '));
    screen.locate(2, 1);
    if (s.promptingEnabled == 1) askPauseConditions(ctx, fellBack);
}

}  // namespace virn
