// The paused menu (section "pausedmenu"): the pause is recorded, then continue, a new rule set,
// New, the history menu or the end.
#include "core/resets.h"
#include "core/screen_setup.h"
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
    screen.print("(paused, ");
    printMenuItems(screen, s, pausedItems);
    screen.printLine("or any)");
    screen.locate(2, 52 + s.statusOffset);
    screen.print("Iterations:");
    screen.printInt(s.iterations);
    screen.printLine();
    const Key k = waitForKey(ctx.platform);
    if (k.isClose()) return Section::exitConfirm;
    if (const Item* item = menuItemFor(pausedItems, s, k)) return item->action(ctx);
    // A rule set rejected since the last run leaves no rules: ask for one rather than step ants.
    return s.ruleTable.ruleCount < 1 ? Section::rulePrompt : Section::runLoop;
}

}  // namespace virn
