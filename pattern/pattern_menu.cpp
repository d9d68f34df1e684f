// The start pattern menu: recall, clear, save, load and draw the start pattern.
#include "dialogue/sections.h"
#include "pattern/pattern_entry.h"
#include "core/screen_setup.h"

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

}  // namespace virn
