// The start pattern menu and its file dialogues: recall, clear, save, load and draw the start pattern.
#include "engine/resets.h"
#include "engine/screen_setup.h"
#include "dialogue/menu.h"
#include "dialogue/message.h"
#include "dialogue/sections.h"
#include "dialogue/file_name_entry.h"
#include "formats/pattern_entry.h"
#include "formats/pattern_file.h"
#include "formats/rle_pattern.h"

namespace virn {

namespace {

constexpr const char* noRoomForPaint = "No room in the history for another paint";

bool patternHolds(const ProgramState& s) { return s.patternCount > 0; }

Section recall(Context& ctx) {
    PatternChange change;
    if (!beginPatternChange(ctx, change)) return Section::patternMenu;
    recallStartPattern(ctx.state, ctx.screen);
    endPatternChange(ctx.state, change, false);
    return Section::rulePrompt;
}

// Clearing the pattern clears the whole picture with it; the history log stays, and records the
// clear when it holds runs.
Section clearPattern(Context& ctx) {
    PatternChange change;
    if (!beginPatternChange(ctx, change)) return Section::patternMenu;
    ctx.screen.clear();
    drawArenaBorder(ctx.state, ctx.screen);
    ctx.state.patternCount = 0;
    ctx.state.patternOnScreen = 0;
    endPatternChange(ctx.state, change, true);
    return Section::patternMenu;
}

// A field read from an RLE file is painted as a loaded pattern file is: on a cleared picture.
Section paintLoadedPattern(Context& ctx) {
    ctx.screen.clear();
    printTitle(ctx.screen);
    drawArenaBorder(ctx.state, ctx.screen);
    recallStartPattern(ctx.state, ctx.screen);
    return Section::rulePrompt;
}

constexpr MenuItem<Context, Section> patternItems[] = {
    {'R', "R-recall ", patternHolds, recall},
    {'C', "C-clear ", patternHolds, clearPattern},
    {'S', "S-save ", patternHolds, goTo<Section::patternSave>},
    {'L', "L-load ", nullptr, goTo<Section::patternLoad>},
    {'D', "D-draw ", nullptr, goTo<Section::patternEditor>},
};

}  // namespace

bool beginPatternChange(Context& ctx, PatternChange& change) {
    if (beginPatternChange(ctx.state, change)) return true;
    clearMessageArea(ctx.screen);
    showMessage(ctx.platform, noRoomForPaint);
    return false;
}

Section patternMenuSection(Context& ctx) {
    ProgramState& s = ctx.state;
    drawTitleHeader(s, ctx.screen);
    printMenuRow(ctx.screen, s, patternItems, "Start pattern  ", "or any", true);
    return menuChoice(ctx, patternItems, Section::rulePrompt);
}

Section patternLoadSection(Context& ctx) {
    std::string bytes;
    for (;;) {
        if (!loadWithDialogue(ctx.platform, FileDialogue::loadPattern, bytes)) return Section::patternMenu;
        PatternChange change;
        if (!beginPatternChange(ctx, change)) return Section::patternMenu;
        PatternFile result = readPatternFile(ctx.state, bytes);
        if (result == PatternFile::bad) {
            // Not a pattern file, nor an RLE field that the pattern takes: the pattern and the
            // picture stay as they were.
            const std::string refusal = looksLikeRle(bytes) ? readRlePattern(ctx.state, bytes) : "Bad pattern file";
            if (refusal.empty()) {
                const Section next = paintLoadedPattern(ctx);
                endPatternChange(ctx.state, change, true);
                return next;
            }
            clearMessageArea(ctx.screen);
            showMessage(ctx.platform, refusal);
            continue;
        }
        // A pattern file replaces the picture, ant trails included, whether or not its count holds.
        ctx.screen.clear();
        printTitle(ctx.screen);
        drawArenaBorder(ctx.state, ctx.screen);
        if (result == PatternFile::invalid) {
            endPatternChange(ctx.state, change, true);
            showMessage(ctx.platform, "Invalid startentries");
            return Section::patternMenu;
        }
        recallStartPattern(ctx.state, ctx.screen);
        endPatternChange(ctx.state, change, true);
        return Section::rulePrompt;
    }
}

Section patternStartSection(Context& ctx, std::string_view bytes) {
    newField(ctx.state, ctx.screen);
    printTitle(ctx.screen);
    drawArenaBorder(ctx.state, ctx.screen);
    if (readPatternFile(ctx.state, bytes) == PatternFile::loaded) {
        recallStartPattern(ctx.state, ctx.screen);
    } else {
        clearMessageArea(ctx.screen);
        showMessage(ctx.platform, "Invalid startentries");
    }
    return Section::rulePrompt;
}

// An RLE field named on the command line is painted on a new field as a pattern file is.
Section rleStartSection(Context& ctx, std::string_view bytes) {
    newField(ctx.state, ctx.screen);
    printTitle(ctx.screen);
    drawArenaBorder(ctx.state, ctx.screen);
    const std::string refusal = readRlePattern(ctx.state, bytes);
    if (refusal.empty()) {
        recallStartPattern(ctx.state, ctx.screen);
    } else {
        clearMessageArea(ctx.screen);
        showMessage(ctx.platform, refusal);
    }
    return Section::rulePrompt;
}

Section startFileSection(Context& ctx, const std::string& fileName) {
    std::string bytes;
    // The pattern reader's own test of the first line, so that what is not a pattern goes to the
    // history reader and gets its messages.
    if (readWholeFile(fileName, bytes) && LineReader(bytes).next() == patternMagic)
        return patternStartSection(ctx, bytes);
    if (looksLikeRle(bytes)) return rleStartSection(ctx, bytes);
    return historyStartSection(ctx, fileName);
}

Section patternSaveSection(Context& ctx) {
    bool saved = saveWithDialogue(ctx.platform, FileDialogue::savePattern,
                                  [&](SaveFile& file) { writePatternLines(ctx.state, file); });
    return saved ? Section::rulePrompt : Section::patternMenu;
}

}  // namespace virn
