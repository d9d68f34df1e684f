// The paused menu (section "pausedmenu"): the pause is recorded, then continue, a new rule set,
// New, the history menu or the end.
#include "engine/resets.h"
#include "engine/run_loop.h"
#include "engine/screen_setup.h"
#include "dialogue/menu.h"
#include "dialogue/sections.h"

namespace virn {

namespace {

using Item = MenuItem<Context, Section>;

constexpr Item pausedItems[] = {
    {'R', "R-rule ", nullptr, goTo<Section::rulePrompt>},
    {'N', "N-new ", nullptr, goTo<Section::newField>},
    {'H', "H-hist ", nullptr, goTo<Section::historyMenu>},
    {'X', "X-exit ", nullptr, goTo<Section::end>},
};

}  // namespace

Section pausedMenuSection(Context& ctx) {
    ProgramState& s = ctx.state;
    Screen& screen = ctx.screen;
    s.recoveryPoint = RecoveryPoint::pausedmenu;
    pauseRun(s);
    clearMessageArea(screen);
    printMenuRow(screen, s, pausedItems, "(paused, ", "or any)", true);
    screen.locate(2, iterationsColumn + s.statusOffset);
    screen.print("Iterations:");
    screen.printInt(s.iterations);
    screen.printLine();
    // A rule set rejected since the last run leaves no rules, and one given since leaves rules of
    // no run: ask for one rather than step ants.
    const bool resumes = s.ruleTable.ruleCount >= 1 && !s.noRunToResume;
    return menuChoice(ctx, pausedItems, resumes ? Section::runLoop : Section::rulePrompt);
}

}  // namespace virn
