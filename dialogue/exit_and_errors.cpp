// The exit confirmation, the section that resumes a recovery point, and the error screen.
#include "dialogue/menu.h"
#include "dialogue/sections.h"
#include "engine/history_log.h"
#include "engine/screen_setup.h"

namespace virn {

Section sectionFor(RecoveryPoint point) {
    switch (point) {
        case RecoveryPoint::rerun2: return Section::intro;
        case RecoveryPoint::getrulestring: return Section::rulePrompt;
        case RecoveryPoint::reentermainloop: return Section::runLoop;
        case RecoveryPoint::rulepromptmenu: return Section::optionsMenu;
        case RecoveryPoint::pausedmenu: return Section::pausedMenu;
        case RecoveryPoint::history: return Section::historyMenu;
        case RecoveryPoint::replayrecover1: return Section::replayRunning;
        case RecoveryPoint::replayrecover2: return Section::replayPaused;
        case RecoveryPoint::empty: return Section::end;
    }
    return Section::end;
}

Section exitConfirmSection(Context& ctx) {
    clearMessageArea(ctx.screen);
    ctx.screen.printLine("Are you sure you want to exit the program?");
    const Key k = waitForKey(ctx.platform);
    if (k.isClose() || k.upper() == 'Y') return Section::end;
    return sectionFor(ctx.state.recoveryPoint);
}

namespace {

constexpr MenuItem<Context, Section> errorItems[] = {
    {'1', "1-rerun ", nullptr, goTo<Section::rerunReset>},
    {'2', "2-rule ", nullptr, goTo<Section::rulePrompt>},
    {'3', "3-exit", nullptr, goTo<Section::end>},
};

}  // namespace

Section errorScreenSection(Context& ctx) {
    // A run cut short keeps the count it reached, so the log stays one the history reader takes.
    settleInterruptedRun(ctx.state);
    Screen& screen = ctx.screen;
    screen.locate(1, 1);
    screen.printLine(std::string(80, ' '));
    screen.locate(1, 1);
    screen.print("Error:");
    screen.printInt(ctx.failure.code);
    screen.print(" at ");
    screen.printInt(ctx.failure.location);
    printMenuRow(screen, ctx.state, errorItems, "  Select ", "", true);
    // Only the three choices leave this screen.
    for (;;) {
        const Key k = ctx.platform.pollKey();
        if (const auto* item = menuItemFor(errorItems, ctx.state, k)) return item->action(ctx);
        if (k.none()) ctx.platform.pause(1.0);
    }
}

}  // namespace virn
