// The exit confirmation, the section that resumes a recovery point, and the error screen.
#include "dialogue/sections.h"
#include "core/history_log.h"
#include "core/screen_setup.h"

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
    screen.printLine("  Select 1-rerun 2-rule 3-exit");
    for (;;) {
        const Key k = ctx.platform.pollKey();
        switch (k.ch) {
            case '1': return Section::rerunReset;
            case '2': return Section::rulePrompt;
            case '3': return Section::end;
            default: break;
        }
        if (k.none()) ctx.platform.pause(1.0);
    }
}

}  // namespace virn
