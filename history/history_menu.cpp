// The history menu and the sections it leads to: saving and loading history files, and UnNew.
#include <string>

#include "dialogue/sections.h"
#include "history/file_name_entry.h"
#include "history/history_file.h"
#include "history/history_picture.h"
#include "history/history_start.h"
#include "core/screen_setup.h"

namespace virn {

Section historyMenuSection(Context& ctx) {
    ProgramState& s = ctx.state;
    s.recoveryPoint = RecoveryPoint::history;
    s.fastReplay = 0;
    clearMessageArea(ctx.screen);
    ctx.screen.print("(history, S-save L-load R-replay or any)");
    Key key = waitForKey(ctx.platform);
    if (key.isClose()) return Section::exitConfirm;
    switch (key.upper()) {
        case 'S': return Section::historySave;
        case 'L': return Section::historyLoad;
        case 'R': return Section::replayStart;
        default: return Section::pausedMenu;
    }
}

Section unNewSection(Context& ctx) {
    ctx.state.historyCount = ctx.state.unNewCount;
    ctx.state.fastReplay = 1;
    return Section::replayStart;
}

Section historySaveSection(Context& ctx) {
    auto writeLines = [&ctx](SaveFile& file) {
        clearMessageArea(ctx.screen);
        ctx.screen.print("Saving...");
        writeHistoryFile(ctx.state, file);
    };
    if (saveWithDialogue(ctx, FileDialogue::saveHistory, writeLines)) ctx.platform.pause(1.0);
    return Section::historyMenu;
}

namespace {

// The file's mode in force: the screen set up afresh with its border and title. False when the
// display cannot be switched; the mode applied before stays requested then.
bool switchToFileMode(Context& ctx) {
    ProgramState& s = ctx.state;
    if (s.screenMode == s.appliedScreenMode) return true;
    if (!setUpScreen(s, ctx.platform, s.screenMode)) {
        s.screenMode = s.appliedScreenMode;
        return false;
    }
    drawArenaBorder(s, ctx.screen);
    drawTitleHeader(s, ctx.screen);
    return true;
}

// A history's bytes put in force: its mode switched to and the fast replay next, or the load's
// message shown, the history cleared and `onFailure` next.
Section applyLoadedHistory(Context& ctx, std::string_view bytes, Section onFailure) {
    ProgramState& s = ctx.state;
    clearMessageArea(ctx.screen);
    const char* message = readHistoryOrPicture(s, bytes);
    // A file read up to its entries has put its mode in force, whatever came after.
    if (!switchToFileMode(ctx) && message == nullptr) message = errorLoadingHistory;
    if (message == nullptr) {
        s.fastReplay = 1;
        return Section::replayStart;
    }
    clearMessageArea(ctx.screen);
    showMessage(ctx.platform, message);
    s.historyCount = 0;
    s.unNewCount = 0;
    s.patternOnScreen = 0;
    s.runRecorded = false;
    return onFailure;
}

}  // namespace

Section historyLoadSection(Context& ctx) {
    ProgramState& s = ctx.state;
    s.statusOffset = 0;
    std::string bytes;
    if (!loadWithDialogue(ctx, FileDialogue::loadHistory, bytes))
        return s.historyCount == 0 ? Section::optionsMenu : Section::historyMenu;
    return applyLoadedHistory(ctx, bytes, Section::newField);
}

Section historyStartSection(Context& ctx, const std::string& fileName) {
    ctx.state.statusOffset = 0;
    std::string bytes;
    if (readWholeFile(fileName, bytes)) return applyLoadedHistory(ctx, bytes, Section::intro);
    clearMessageArea(ctx.screen);
    showMessage(ctx.platform, loadFailureMessage);
    return Section::intro;
}

}  // namespace virn
