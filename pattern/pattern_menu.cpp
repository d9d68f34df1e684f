// The start pattern menu and its file dialogues: recall, clear, save, load and draw the start pattern.
#include "core/screen_setup.h"
#include "dialogue/sections.h"
#include "history/file_name_entry.h"
#include "pattern/pattern_entry.h"
#include "pattern/pattern_file.h"

namespace virn {

Section patternMenuSection(Context& ctx) {
    ProgramState& s = ctx.state;
    drawTitleHeader(s, ctx.screen);
    ctx.screen.print("Start pattern  ");
    if (s.patternCount > 0) ctx.screen.print("R-recall C-clear S-save ");
    ctx.screen.printLine("L-load D-draw or any");
    Key k = waitForKey(ctx.platform);
    if (k.isClose()) return Section::exitConfirm;
    const bool any = s.patternCount > 0;
    switch (k.upper()) {
        case 'R':
            if (!any) break;
            recallStartPattern(s, ctx.screen);
            return Section::rulePrompt;
        case 'S':
            if (!any) break;
            return Section::patternSave;
        case 'C':
            if (!any) break;
            // Clearing the pattern clears the whole picture with it; the history log stays.
            ctx.screen.clear();
            drawArenaBorder(s, ctx.screen);
            s.patternCount = 0;
            s.patternOnScreen = 0;
            return Section::patternMenu;
        case 'L': return Section::patternLoad;
        case 'D': return Section::patternEditor;
        default: break;
    }
    return Section::rulePrompt;
}

Section patternLoadSection(Context& ctx) {
    std::string bytes;
    for (;;) {
        if (!loadWithDialogue(ctx, FileDialogue::loadPattern, bytes)) return Section::patternMenu;
        PatternFile result = readPatternFile(ctx.state, bytes);
        if (result == PatternFile::bad) {
            // Not a pattern file: the pattern and the picture stay as they were.
            clearMessageArea(ctx.screen);
            showMessage(ctx.platform, "Bad pattern file");
            continue;
        }
        // A pattern file replaces the picture, ant trails included, whether or not its count holds.
        ctx.screen.clear();
        ctx.screen.locate(1, 1);
        ctx.screen.printLine("*** VIRN ***");
        drawArenaBorder(ctx.state, ctx.screen);
        if (result == PatternFile::invalid) {
            showMessage(ctx.platform, "Invalid startentries");
            return Section::patternMenu;
        }
        recallStartPattern(ctx.state, ctx.screen);
        return Section::rulePrompt;
    }
}

Section patternSaveSection(Context& ctx) {
    bool saved = saveWithDialogue(ctx, FileDialogue::savePattern,
                                  [&](SaveFile& file) { writePatternLines(ctx.state, file); });
    return saved ? Section::rulePrompt : Section::patternMenu;
}

}  // namespace virn
