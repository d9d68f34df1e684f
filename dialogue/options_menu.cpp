// The options menu (section "rulepromptmenu"), opened by an empty rule set, with the prompting
// switches and the cleanser dialogue.
#include <string>

#include "engine/rule_set.h"
#include "engine/screen_setup.h"
#include "dialogue/menu.h"
#include "dialogue/message.h"
#include "dialogue/sections.h"

namespace virn {

namespace {

bool logEmpty(const ProgramState& s) { return s.historyCount == 0; }
bool logHolds(const ProgramState& s) { return s.historyCount > 0; }
bool somethingPutAside(const ProgramState& s) { return s.unNewCount > 0; }
bool promptingOff(const ProgramState& s) { return s.promptingEnabled == 0; }
bool promptingOn(const ProgramState& s) { return s.promptingEnabled == 1; }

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

// The title header first, then the section.
template <Section next>
Section afterHeader(Context& ctx) {
    drawTitleHeader(ctx.state, ctx.screen);
    return next;
}

Section cleanser(Context& ctx) {
    drawTitleHeader(ctx.state, ctx.screen);
    cleanserDialogue(ctx);
    return Section::rulePrompt;
}

Section promptsOn(Context& ctx) { return setPrompting(ctx, 1, "Will prompt for locations and pause conditions"); }
Section promptsOff(Context& ctx) {
    return setPrompting(ctx, 0, "Prompting disabled, random positioning and manual pause");
}

using Item = MenuItem<Context, Section>;

// In the order of the menu row. N and S act even while their labels are not shown.
constexpr Item optionsItems[] = {
    {'U', "U-unNew ", somethingPutAside, afterHeader<Section::unNew>},
    {'L', "L-load", logEmpty, afterHeader<Section::historyLoad>},
    {'H', "H-hist", logHolds, afterHeader<Section::historyMenu>},
    {'R', " R-rerun ", nullptr, goTo<Section::rerunReset>},
    {'N', "N-new ", logHolds, goTo<Section::newField>, true},
    {'C', "C-cleanser ", logEmpty, cleanser},
    {'P', "P-prompts ", promptingOff, promptsOn},
    {'D', "D-dis.prompts ", promptingOn, promptsOff},
    {'S', "S-st.pattern ", logEmpty, goTo<Section::patternMenu>, true},
    {'X', "X-exit", nullptr, goTo<Section::end>},
};

void printMenu(const ProgramState& s, Screen& screen) {
    drawTitleHeader(s, screen);
    printMenuRow(screen, s, optionsItems, "", "", true);
    screen.locate(2, 1);
    screen.printLine("Any other key to return to the rule prompt");
}

}  // namespace

Section optionsMenuSection(Context& ctx) {
    ProgramState& s = ctx.state;
    s.recoveryPoint = RecoveryPoint::rulepromptmenu;
    s.drawX = s.arena.centreX;
    s.drawY = s.arena.centreY;
    s.drawColour = 1;
    printMenu(s, ctx.screen);
    return menuChoice(ctx, optionsItems, Section::rulePrompt);
}

}  // namespace virn
