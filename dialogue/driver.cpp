// The one driver loop: each section returns the next, so the stack never grows.
#include "dialogue/driver.h"

#include <cstdio>
#include <exception>
#include <new>

#include "engine/resets.h"
#include "dialogue/rescue.h"
#include "dialogue/sections.h"
#include "engine/screen_setup.h"

namespace virn {

const char* sectionName(Section section) {
    switch (section) {
        case Section::intro: return "intro";
        case Section::rerunReset: return "rerunReset";
        case Section::newField: return "newField";
        case Section::rulePrompt: return "rulePrompt";
        case Section::runLoop: return "runLoop";
        case Section::pausedMenu: return "pausedMenu";
        case Section::optionsMenu: return "optionsMenu";
        case Section::unNew: return "unNew";
        case Section::historyMenu: return "historyMenu";
        case Section::historySave: return "historySave";
        case Section::historyLoad: return "historyLoad";
        case Section::replayStart: return "replayStart";
        case Section::replayRunning: return "replayRunning";
        case Section::replayPaused: return "replayPaused";
        case Section::patternMenu: return "patternMenu";
        case Section::patternSave: return "patternSave";
        case Section::patternLoad: return "patternLoad";
        case Section::patternEditor: return "patternEditor";
        case Section::exitConfirm: return "exitConfirm";
        case Section::errorScreen: return "errorScreen";
        case Section::end: return "end";
    }
    return "?";
}

namespace {

Section dispatch(Context& ctx, Section section) {
    switch (section) {
        case Section::intro: return introSection(ctx);
        case Section::rerunReset: return rerunSection(ctx);
        case Section::newField: return newFieldSection(ctx);
        case Section::rulePrompt: return rulePromptSection(ctx);
        case Section::runLoop: return runLoopSection(ctx);
        case Section::pausedMenu: return pausedMenuSection(ctx);
        case Section::optionsMenu: return optionsMenuSection(ctx);
        case Section::unNew: return unNewSection(ctx);
        case Section::historyMenu: return historyMenuSection(ctx);
        case Section::historySave: return historySaveSection(ctx);
        case Section::historyLoad: return historyLoadSection(ctx);
        case Section::replayStart: return replayStartSection(ctx);
        case Section::replayRunning: return replayRunningSection(ctx);
        case Section::replayPaused: return replayPausedSection(ctx);
        case Section::patternMenu: return patternMenuSection(ctx);
        case Section::patternSave: return patternSaveSection(ctx);
        case Section::patternLoad: return patternLoadSection(ctx);
        case Section::patternEditor: return patternEditorSection(ctx);
        case Section::exitConfirm: return exitConfirmSection(ctx);
        case Section::errorScreen: return errorScreenSection(ctx);
        case Section::end: return Section::end;
    }
    return Section::end;
}

// The history kept in a rescue file, and standard error told where (`why` says what happened).
void saveRescue(Context& ctx, const char* why) {
    std::string where, error;
    if (saveRescueHistory(ctx.state, where, error))
        std::fprintf(stderr, "virn: %s; the history was saved in %s\n", why, where.c_str());
    else if (!where.empty())
        std::fprintf(stderr, "virn: %s; the history could not be saved in %s: %s\n", why, where.c_str(), error.c_str());
    else
        std::fprintf(stderr, "virn: %s; the history held no run to save\n", why);
}

// Runs `work`, a section's body; a Failure becomes the error screen.
template <typename Work>
Section guarded(Context& ctx, Work work) {
    try {
        return work();
    } catch (const Failure& failure) {
        // No screen is left to show these on: the program ends.
        if (failure.code == failDisplayLost || failure.code == failHangup) throw;
        // A logout or shutdown follows SIGTERM with SIGKILL within seconds: the runs are kept first.
        if (failure.code == failTerminate) saveRescue(ctx, "terminated (SIGTERM)");
        ctx.failure = failure;
    } catch (const std::bad_alloc&) {
        ctx.failure = Failure{failOutOfMemory, locOutOfMemory};
    } catch (const std::exception&) {
        ctx.failure = Failure{failBadValue, locUnexpected};
    }
    return Section::errorScreen;
}

}  // namespace

Section runSection(Context& ctx, Section section) {
    return guarded(ctx, [&] { return dispatch(ctx, section); });
}

void runDialogue(Context& ctx, Section first) {
    for (Section section = first; section != Section::end;) section = runSection(ctx, section);
    ctx.platform.closeDisplay();
}

int runProgram(Context& ctx, const std::string& startFile) {
    // Until the first intro is shown a failure has no error screen to go to: report and end.
    try {
        initialiseProgramState(ctx.state);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "virn: failure %d (out of memory): the program's tables cannot be created\n",
                     failOutOfMemory);
        return 1;
    }
    if (!rerunReset(ctx.state, ctx.platform)) {
        const ModeSize size = modeSize(ctx.state.screenMode);
        std::fprintf(stderr, "virn: failure %d at %d: the display cannot be set to mode %d (%d x %d pixels)\n",
                     failBadValue, int(locRerunScreenSetUp), ctx.state.screenMode, size.width, size.height);
        ctx.platform.closeDisplay();
        return 1;
    }
    try {
        Section first = Section::intro;
        if (!startFile.empty()) first = guarded(ctx, [&] { return startFileSection(ctx, startFile); });
        runDialogue(ctx, first);
    } catch (const Failure& failure) {
        // The window is gone, or the login ended: what the user ran is kept in a rescue file.
        if (failure.code != failDisplayLost && failure.code != failHangup) throw;
        saveRescue(ctx, failure.code == failHangup ? "the login ended (SIGHUP)" : "the display went away");
        ctx.platform.closeDisplay();
        return failure.code == failHangup ? 129 : 1;
    }
    return 0;
}

}  // namespace virn
