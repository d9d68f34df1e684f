// The history menu and the sections it leads to: saving and loading history files, and UnNew.
#include <cstdio>
#include <string>

#include "engine/screen_setup.h"
#include "dialogue/file_name_entry.h"
#include "dialogue/menu.h"
#include "dialogue/message.h"
#include "dialogue/sections.h"
#include "formats/history_file.h"
#include "formats/history_load.h"
#include "platform/printable.h"

namespace virn {

namespace {

constexpr MenuItem<Context, Section> historyItems[] = {
    {'S', "S-save ", nullptr, goTo<Section::historySave>},
    {'L', "L-load ", nullptr, goTo<Section::historyLoad>},
    {'R', "R-replay ", nullptr, goTo<Section::replayStart>},
};

}  // namespace

Section historyMenuSection(Context& ctx) {
    ProgramState& s = ctx.state;
    s.recoveryPoint = RecoveryPoint::history;
    s.fastReplay = 0;
    clearMessageArea(ctx.screen);
    printMenuRow(ctx.screen, s, historyItems, "(history, ", "or any)", false);
    return menuChoice(ctx, historyItems, Section::pausedMenu);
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
    if (saveWithDialogue(ctx.platform, FileDialogue::saveHistory, writeLines)) ctx.platform.pause(1.0);
    return Section::historyMenu;
}

namespace {

// A history's bytes put in force: its mode switched to and the fast replay next, or the load's
// message shown, the history cleared and `onFailure` next.
Section applyLoadedHistory(Context& ctx, std::string_view bytes, Section onFailure) {
    ProgramState& s = ctx.state;
    clearMessageArea(ctx.screen);
    const char* message = loadHistory(s, ctx.platform, bytes);
    if (message == nullptr) {
        s.fastReplay = 1;
        return Section::replayStart;
    }
    clearMessageArea(ctx.screen);
    showMessage(ctx.platform, message);
    s.historyCount = 0;
    s.unNewCount = 0;
    s.patternOnScreen = 0;
    s.latePaintCount = 0;
    s.runRecorded = false;
    return onFailure;
}

}  // namespace

Section historyLoadSection(Context& ctx) {
    ProgramState& s = ctx.state;
    s.statusOffset = 0;
    std::string bytes;
    if (!loadWithDialogue(ctx.platform, FileDialogue::loadHistory, bytes))
        return s.historyCount == 0 ? Section::optionsMenu : Section::historyMenu;
    return applyLoadedHistory(ctx, bytes, Section::newField);
}

Section historyStartSection(Context& ctx, const std::string& fileName) {
    ctx.state.statusOffset = 0;
    std::string bytes, why;
    if (readWholeFile(fileName, bytes, why)) return applyLoadedHistory(ctx, bytes, Section::intro);
    // The name was given on the command line: the system's reason is said, there and on the screen.
    std::fprintf(stderr, "virn: %s: cannot be read: %s\n", printableName(fileName).c_str(), why.c_str());
    clearMessageArea(ctx.screen);
    showMessage(ctx.platform, ("Can't open the file: " + why).substr(0, 66));
    return Section::intro;
}

}  // namespace virn
