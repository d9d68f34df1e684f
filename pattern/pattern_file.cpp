// Pattern files and the pattern section of history files: writing the block of lines, the two
// readers, and the pattern load and save dialogues.
#include "pattern/pattern_file.h"

#include <cmath>
#include <string>

#include "dialogue/sections.h"
#include "history/file_name_entry.h"
#include "core/rule_set.h"
#include "pattern/pattern_entry.h"
#include "core/screen_setup.h"

namespace virn {

namespace {

// Entries 1..n exactly as read; lines past the end of the file read as empty.
void readEntries(ProgramState& state, LineReader& reader, int n) {
    for (int k = 1; k <= n; ++k) state.startPattern.patternEntries[k].assign(reader.next());
    state.patternCount = n;
}

void emptyPattern(ProgramState& state) {
    state.patternCount = 0;
    state.patternOnScreen = 0;
}

}  // namespace

void writePatternLines(const ProgramState& state, SaveFile& file) {
    file.writeLine(patternMagic);
    file.writeLine(" " + std::to_string(state.patternCount));
    for (int k = 1; k <= state.patternCount; ++k) file.writeLine(state.startPattern.patternEntries[k]);
}

int patternCountOf(std::string_view line) {
    double n = decimalNumber(line);
    // The range is checked on the value as read, so 0.6 and 1000.4 are out of range.
    if (!(n >= 1 && n <= maxPatternEntries)) return 0;
    return int(std::nearbyint(n));
}

PatternSection readPatternSection(ProgramState& state, LineReader& reader, std::string_view& line) {
    if (line != patternMagic) return PatternSection::absent;
    int n = patternCountOf(reader.next());
    if (n == 0) {
        emptyPattern(state);
        return PatternSection::invalid;
    }
    readEntries(state, reader, n);
    state.patternOnScreen = 1;
    line = reader.next();
    return PatternSection::loaded;
}

PatternFile readPatternFile(ProgramState& state, std::string_view bytes) {
    LineReader reader(bytes);
    if (reader.next() != patternMagic) return PatternFile::bad;
    int n = patternCountOf(reader.next());
    if (n == 0) {
        emptyPattern(state);
        return PatternFile::invalid;
    }
    readEntries(state, reader, n);
    return PatternFile::loaded;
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
