// The options menu (section "rulepromptmenu"), opened by an empty rule set, with the prompting
// switches and the cleanser dialogue.
#include <string>

#include "core/resets.h"
#include "core/rule_set.h"
#include "dialogue/sections.h"
#include "core/screen_setup.h"

namespace virn {

namespace {

void printMenu(const ProgramState& s, Screen& screen) {
    drawTitleHeader(s, screen);
    if (s.unNewCount > 0) screen.print("U-unNew ");
    screen.print(s.historyCount == 0 ? "L-load" : "H-hist");
    screen.print(" R-rerun ");
    screen.print(s.historyCount > 0 ? "N-new " : "C-cleanser ");
    screen.print(s.promptingEnabled == 0 ? "P-prompts " : "D-dis.prompts ");
    if (s.historyCount == 0) screen.print("S-st.pattern ");
    screen.printLine("X-exit");
    screen.locate(2, 1);
    screen.printLine("Any other key to return to the rule prompt");
}

// The current interval on row 1, then a new one asked on row 2; an empty answer keeps it.
void cleanserDialogue(Context& ctx) {
    ProgramState& s = ctx.state;
    Screen& screen = ctx.screen;
    screen.print("Cleanser is currently ");
    if (s.cleanserInterval == 0) {
        screen.printLine("disabled");
    } else {
        screen.printLine("set to" + wholeText(s.cleanserInterval) + " iterations");
    }
    screen.print("New value");
    if (s.cleanserInterval != 0) screen.print(" (0 to disable, none to keep current value)");
    const std::string answer = linePrompt(ctx.platform, ": ");
    if (!answer.empty()) s.cleanserInterval = roundToInt32(leadingNumber(answer));
}

Section setPrompting(Context& ctx, int enabled, const char* message) {
    drawTitleHeader(ctx.state, ctx.screen);
    showMessage(ctx.platform, message);
    ctx.state.promptingEnabled = enabled;
    return Section::rulePrompt;
}

}  // namespace

Section optionsMenuSection(Context& ctx) {
    ProgramState& s = ctx.state;
    s.recoveryPoint = RecoveryPoint::rulepromptmenu;
    s.drawX = s.arena.centreX;
    s.drawY = s.arena.centreY;
    s.drawColour = 1;
    printMenu(s, ctx.screen);
    const Key k = waitForKey(ctx.platform);
    if (k.isClose()) return Section::exitConfirm;
    const char key = k.upper();
    const bool empty = s.historyCount == 0;
    if (key == 'U' && s.unNewCount > 0) {
        drawTitleHeader(s, ctx.screen);
        return Section::unNew;
    }
    if (key == 'C' && empty) {
        drawTitleHeader(s, ctx.screen);
        cleanserDialogue(ctx);
        return Section::rulePrompt;
    }
    if (key == 'L' && empty) {
        drawTitleHeader(s, ctx.screen);
        return Section::historyLoad;
    }
    if (key == 'H' && !empty) {
        drawTitleHeader(s, ctx.screen);
        return Section::historyMenu;
    }
    if (key == 'N') return Section::newField;
    if (key == 'P' && s.promptingEnabled == 0)
        return setPrompting(ctx, 1, "Will prompt for locations and pause conditions");
    if (key == 'D' && s.promptingEnabled == 1)
        return setPrompting(ctx, 0, "Prompting disabled, random positioning and manual pause");
    if (key == 'R') return Section::rerunReset;
    if (key == 'S') return Section::patternMenu;
    if (key == 'X') return Section::end;
    return Section::rulePrompt;
}

}  // namespace virn
