// The replay's three dialogue sections: the start, the running replay (resume point 1) and the
// paused replay (resume point 2).
#include "engine/screen_setup.h"
#include "dialogue/menu.h"
#include "dialogue/message.h"
#include "dialogue/sections.h"
#include "formats/replay.h"

namespace virn {

namespace {

Section afterStop(Context& ctx, ReplayStop stop) {
    switch (stop) {
        case ReplayStop::finished:
            finishReplay(ctx.state);
            return Section::historyMenu;
        case ReplayStop::paused:
        case ReplayStop::interrupted:  // the window's replay asks no poller: never
            return Section::replayPaused;
        case ReplayStop::closeRequest:
            ctx.state.recoveryPoint = RecoveryPoint::replayrecover1;
            return Section::exitConfirm;
    }
    return Section::historyMenu;
}

// Halt: the log ends here, at this iteration of this entry.
Section halt(Context& ctx) {
    haltReplay(ctx.state);
    clearMessageArea(ctx.screen);
    showMessage(ctx.platform, "History reset to this point");
    return Section::historyMenu;
}

constexpr MenuItem<Context, Section> pausedReplayItems[] = {
    {'H', "H to halt, ", nullptr, halt},
};

}  // namespace

Section replayStartSection(Context& ctx) {
    startReplay(ctx.state, ctx.screen, ctx.platform);
    return afterStop(ctx, runReplay(ctx.state, ctx.screen, ctx.platform, true));
}

// Resume point 1 after a declined exit confirmation: the status hint back, then the same
// iteration's poll again and the replay on.
Section replayRunningSection(Context& ctx) {
    ProgramState& s = ctx.state;
    if (s.recoveryPoint == RecoveryPoint::replayrecover1) {
        s.recoveryPoint = RecoveryPoint::empty;
        showReplayStatus(ctx.screen);
    }
    ReplayStop stop;
    if (s.replayIteration >= 1 && replayKeyStops(s, ctx.platform, stop)) return afterStop(ctx, stop);
    return afterStop(ctx, runReplay(s, ctx.screen, ctx.platform, true));
}

// Resume point 2: the paused replay waits for H (halt), any other key (go on) or the close request.
Section replayPausedSection(Context& ctx) {
    ProgramState& s = ctx.state;
    clearMessageArea(ctx.screen);
    printMenuRow(ctx.screen, s, pausedReplayItems, "(replay paused, ", "any to continue)", false);
    Key key = waitForKey(ctx.platform);
    if (key.isClose()) {
        s.recoveryPoint = RecoveryPoint::replayrecover2;
        return Section::exitConfirm;
    }
    if (const auto* item = menuItemFor(pausedReplayItems, s, key)) return item->action(ctx);
    showReplayStatus(ctx.screen);
    return afterStop(ctx, runReplay(s, ctx.screen, ctx.platform, true));
}

}  // namespace virn
