// The intro screen (section "rerun2") with its two settings, the rerun reset and New.
#include <array>

#include "engine/resets.h"
#include "engine/screen_setup.h"
#include "dialogue/sections.h"

namespace virn {

namespace {

// Shows the opening screen and turns one key press into the next section. Two keys change a
// setting: the rule number mode only needs the intro drawn again, while a new screen mode goes
// through the rerun reset, which performs the switch and comes back here. Any other key except a
// close request leads to New and then the rule prompt. The settings live in the program state, so
// they survive the return to the driver between key presses.
constexpr const char* introVersion = " (version 260518 mxdos)";

// The intro's lines after the title line.
constexpr std::array<const char*, 23> introText = {
    "",
    "This program implements a version of Langton's Ant with up to 16",
    "states, more moves and multiple ants running the same or different",
    "rules. New rules can be run without clearing the screen so that new",
    "ants can interact with the trails left from previous ants. The ants",
    "can be randomly positioned, or the position and starting direction",
    "of each ant can be specified. The behavior of the ants are specified",
    "by a string of L, R, F, and B letters which specify how to move for",
    "each cell state, states are incremented through all specified states.",
    "For multiple rules separate each rule with a colon, i.e. \"LR:LLR:FL\".",
    "Numbers for LR-only rules can be entered, set up below. The color shift",
    "setting determines the colors used for states, and also determines if",
    "previous trails are visible to a new ant - if an ant encounters a state",
    "greater than its max state (after undoing the shift) it is treated as",
    "an empty state. Press enter with an empty rule string for options...",
    "History allows runs to be saved, loaded and replayed, New clears the",
    "screen, Rerun returns here, P and D enable and disable prompting for",
    "for position and pause conditions, C enables and adjusts the cleansing",
    "feature which periodically decrements all states, and St.pattern goes",
    "to a submenu for defining a starting pattern. When paused can access",
    "History, enter a Rule to overlay previous runs, or clear the screen",
    "and enter a New rule. If New is inadvertently selected press enter",
    "at the rule prompt and select UnNew to replay.",
};

// The rule 235 in each rule number mode, as the rule prompt would convert it.
constexpr std::array<const char*, 4> rule235 = {"RRRLRLRR)", "LLLRLRLL)", "RRLRLRRR)", "LLRLRLLL)"};

void printIntro(const ProgramState& s, Screen& screen) {
    screen.clear();
    screen.printLine(std::string(titleText) + introVersion);
    for (const char* line : introText) screen.printLine(line);
    screen.printLine();
    screen.print("Press R to change rule number mode (currently rule 235 = ");
    // The mask keeps the index within the four entries. 235 is 11101011 in binary: entry 0 writes
    // it highest bit first with R for 1, entry 1 swaps the letters, and entries 2 and 3 do the
    // same starting from the lowest bit.
    screen.printLine(rule235[std::size_t(s.ruleNumberMode & 3)]);
    if (s.screenMode >= 18) {
        screen.print("Press S to change screen size (currently set to");
        screen.print(wholeText(s.screenWidth));
        screen.print(" by");
        screen.print(wholeText(s.screenHeight));
        screen.printLine(")");
    }
    screen.print("Press any other key to start");
}

}  // namespace

Section introSection(Context& ctx) {
    ProgramState& s = ctx.state;
    // Set before the key wait, so that declining the exit confirmation returns to this screen.
    s.recoveryPoint = RecoveryPoint::rerun2;
    printIntro(s, ctx.screen);
    const Key k = waitForKey(ctx.platform);
    if (k.isClose()) return Section::exitConfirm;
    if (k.upper() == 'R') {
        // Cycles through 0 to 3: from 2 it goes to 3, from 3 back to 0.
        s.ruleNumberMode = s.ruleNumberMode + 1 > 3 ? 0 : s.ruleNumberMode + 1;
        return Section::intro;
    }
    // In mode 12 the S key falls through and starts the program like any other key.
    if (k.upper() == 'S' && s.screenMode != 12) {
        // Only the requested mode changes here; the display follows in the rerun reset, and
        // stepping past maxScreenMode wraps to minScreenMode.
        s.screenMode = s.screenMode + 1 > maxScreenMode ? minScreenMode : s.screenMode + 1;
        return Section::rerunReset;
    }
    return Section::newField;
}

Section rerunSection(Context& ctx) {
    if (!rerunReset(ctx.state, ctx.platform)) {
        // The display kept its old mode: ask for that one, so that choosing a rerun on the
        // error screen can succeed instead of failing on the same switch again.
        if (ctx.state.appliedScreenMode != 0) ctx.state.screenMode = ctx.state.appliedScreenMode;
        // The driver's guard catches this, stores it in ctx.failure and moves to the error screen.
        throw Failure{failBadValue, locRerunScreenSetUp};
    }
    return Section::intro;
}

Section newFieldSection(Context& ctx) {
    newField(ctx.state, ctx.screen);
    return Section::rulePrompt;
}

}  // namespace virn
