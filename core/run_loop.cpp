// The run loop (section "reentermainloop"): steps the ants iteration after iteration, counts,
// cleanses when due, keeps the status line's number current, and handles the speed keys.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/ant_step.h"
#include "core/cleanser.h"
#include "core/rule_set.h"
#include "dialogue/sections.h"
#include "screen/screen_setup.h"

namespace virn {

namespace {

constexpr int numberColumn = 63;  // where "Iterations:" at column 52 leaves the cursor
constexpr int overflowColumn = 75;

// The text of a 32-bit field: sign place, digits and one blank, written into a stack buffer
// (the loop may print on every pass and must not allocate). Returns the start in `buffer`.
char* counterText(char (&buffer)[16], std::int32_t value) {
    char* p = buffer + sizeof buffer;
    *--p = ' ';
    std::uint32_t magnitude = value < 0 ? 0u - std::uint32_t(value) : std::uint32_t(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    *--p = value < 0 ? '-' : ' ';
    return p;
}

void printCounter(Screen& screen, std::int32_t value) {
    char buffer[16];
    const char* p = counterText(buffer, value);
    screen.print(std::string_view(p, std::size_t(buffer + sizeof buffer - p)));
}

// Prints the counter at the given cell, painting only the characters that differ from those shown:
// painting a glyph costs far more than comparing it, and most digits stay as they were.
void refreshCounter(Screen& screen, int column, std::int32_t value) {
    char buffer[16];
    const char* p = counterText(buffer, value);
    const char* end = buffer + sizeof buffer;
    for (int c = column; p < end; ++p, ++c) {
        if (screen.characterAt(2, c) == *p) continue;
        screen.locate(2, c);
        screen.print(std::string_view(p, 1));
    }
}

void drawStatus(const ProgramState& s, Screen& screen) {
    const int off = s.statusOffset;
    drawTitleHeader(s, screen);
    screen.locate(1, 14);
    screen.printLine("(press F S for speed, any to pause)");
    screen.locate(2, 1);
    screen.print("Rule: ");
    screen.print(s.ruleSetText);
    screen.locate(2, off + 25);
    screen.print("Ants:");
    screen.printInt(s.antCount);
    screen.locate(2, off + 36);
    screen.print("Color shift:");
    screen.printInt(s.colourShift);
    screen.locate(2, off + 52);
    screen.print("Iterations:");
    printCounter(screen, s.iterations);
}

// The status refresh after a pass; the wrapped counter's blanks and "OF" come first.
void refreshStatus(const ProgramState& s, Screen& screen) {
    const int off = s.statusOffset;
    if (s.iterationOverflow == 1) {
        if (s.iterations == 1) {
            screen.locate(2, off + numberColumn);
            screen.printLine("                 ");  // 17 blanks erase the old number
        }
        screen.locate(2, off + overflowColumn);
        screen.printLine("OF");
    }
    if (s.slowRefresh == 1 || s.iterations % fastRefreshInterval == 0)
        refreshCounter(screen, off + numberColumn, s.iterations);
}

// F halves the delay (halves to even), S doubles it from at least 1 up to the cap.
void speedKey(ProgramState& s, char key) {
    if (key == 'F') {
        s.stepDelay = roundToInt32(s.stepDelay / 2.0);
        if (s.stepDelay < slowThreshold) s.slowRefresh = 0;
    } else {
        std::int64_t next = s.stepDelay < 1 ? 1 : std::int64_t(s.stepDelay) * 2;
        s.stepDelay = std::int32_t(std::min<std::int64_t>(next, maxStepDelay));
        if (s.stepDelay >= slowThreshold) s.slowRefresh = 1;
    }
}

}  // namespace

Section runLoopSection(Context& ctx) {
    ProgramState& s = ctx.state;
    Screen& screen = ctx.screen;
    Platform& platform = ctx.platform;
    // Without a rule there is nothing to step: a failed split sends the user back for one.
    if (s.ruleTable.ruleCount < 1) return Section::rulePrompt;
    s.recoveryPoint = RecoveryPoint::reentermainloop;
    drawStatus(s, screen);
    s.slowRefresh = s.stepDelay >= slowThreshold ? 1 : 0;
    // Nothing in the loop changes the rules, the ants, the shift or the field's size.
    const StepPlan plan = makeStepPlan(s, screen);
    for (;;) {
        s.wallHit = stepAnts(plan, screen, platform, s.stepDelay);
        screen.touch();
        ++s.runIterations;
        // Counted wide so that a counter already at the wrap cannot overflow.
        if (std::int64_t(s.iterations) + 1 >= iterationWrap) {
            s.iterations = 1;
            s.iterationOverflow = 1;
        } else {
            ++s.iterations;
        }
        if (s.cleanserInterval != 0 && s.iterations % s.cleanserInterval == 0) cleanserPass(s, screen);
        refreshStatus(s, screen);
        const Key key = platform.pollKey();
        if (key.none()) {
            if (!s.key.empty()) s.key.clear();
        } else {
            s.key = key.text();
        }
        if (s.iterations == s.pauseAtIteration) return Section::pausedMenu;
        if (s.pauseOnWallHit == 1 && s.wallHit == 1) return Section::pausedMenu;
        if (key.none()) continue;
        if (key.isClose()) return Section::exitConfirm;
        const char letter = key.upper();
        if (letter == 'F' || letter == 'S') {
            speedKey(s, letter);
            s.key.clear();  // used up
            continue;
        }
        s.key.clear();  // any other key pauses and is discarded
        return Section::pausedMenu;
    }
}

}  // namespace virn
