// The paused menu (section "pausedmenu"): the pause is recorded, then continue, a new rule set,
// New, the history menu or the end.
#include "core/resets.h"
#include "dialogue/sections.h"
#include "core/screen_setup.h"

namespace virn {

Section pausedMenuSection(Context& ctx) {
    ProgramState& s = ctx.state;
    Screen& screen = ctx.screen;
    s.recoveryPoint = RecoveryPoint::pausedmenu;
    pauseRun(s);
    clearMessageArea(screen);
    screen.printLine("(paused, R-rule N-new H-hist X-exit or any)");
    screen.locate(2, 52 + s.statusOffset);
    screen.print("Iterations:");
    screen.printInt(s.iterations);
    screen.printLine();
    const Key k = waitForKey(ctx.platform);
    if (k.isClose()) return Section::exitConfirm;
    switch (k.upper()) {
        case 'X': return Section::end;
        case 'R': return Section::rulePrompt;
        case 'N': return Section::newField;
        case 'H': return Section::historyMenu;
        default: break;
    }
    // A rule set rejected since the last run leaves no rules: ask for one rather than step ants.
    return s.ruleTable.ruleCount < 1 ? Section::rulePrompt : Section::runLoop;
}

}  // namespace virn
