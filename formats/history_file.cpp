// The history file writer and reader.
#include "formats/history_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/history_log.h"
#include "engine/rule_set.h"
#include "formats/pattern_file.h"
#include "engine/screen_setup.h"

namespace virn {

namespace {

constexpr double int32Low = -2147483648.0;
constexpr double int32High = 2147483647.0;
constexpr double int64Limit = 9223372036854775808.0;  // 2^63, the first value that does not fit

bool within(double value, double low, double high) { return value >= low && value <= high; }  // NaN: false

// The value at the start of a line, rounded, when it lies in [low, high] before rounding and the
// rounded value fits a 32-bit field; false otherwise.
bool boundedValue(std::string_view line, double low, double high, std::int32_t& out) {
    double value = leadingNumber(line);
    if (!within(value, low, high)) return false;
    double rounded = roundHalfEven(value);
    if (!within(rounded, int32Low, int32High)) return false;
    out = std::int32_t(rounded);
    return true;
}

// The rule set tests of the rule prompt, under the file's text width; a set that passes the length
// and character tests becomes the current one and is split, as the run would have it.
bool acceptedRuleSet(ProgramState& state, std::string_view text) {
    const RuleSetCheck check = checkRuleSet(state, text);
    if (check == RuleSetCheck::badLength || check == RuleSetCheck::badCharacter) return false;
    state.ruleSetText.assign(text);
    state.statusOffset = std::max(state.statusOffset, int(text.size()) - 16);
    return check == RuleSetCheck::accepted;
}

// One entry's lines into entry k; false at the first value out of bounds.
bool readEntry(ProgramState& state, LineReader& reader, int k) {
    HistoryEntry& entry = state.historyLog.entries[std::size_t(k)];
    std::string_view ruleSet = reader.next();
    // Tested before it is kept: a line of megabytes is no rule set.
    if (!acceptedRuleSet(state, ruleSet)) return false;
    entry.ruleSetText.assign(ruleSet);
    if (!boundedValue(reader.next(), 1, maxAnts, entry.antCount)) return false;
    if (!boundedValue(reader.next(), 0, 15, entry.colourShift)) return false;
    // Runs may go on past the 32-bit counter's wrap; the true count is kept in 64 bits.
    double iterations = leadingNumber(reader.next());
    double rounded = roundHalfEven(iterations);
    if (!(iterations > 0) || !(rounded >= 1 && rounded < int64Limit)) return false;
    entry.iterations = std::int64_t(rounded);
    for (int i = 1; i <= entry.antCount; ++i) {
        AntStart& start = state.historyLog.antStart(k, i);
        if (!boundedValue(reader.next(), int32Low, int32High, start.x)) return false;
        if (!boundedValue(reader.next(), int32Low, int32High, start.y)) return false;
        if (!boundedValue(reader.next(), 0, 3, start.heading)) return false;
    }
    return true;
}

const char* failLoad(ProgramState& state, const char* message) {
    state.historyCount = 0;
    state.latePaintCount = 0;
    return message;
}

// A count of lines in the number form.
std::string countText(std::size_t count) { return wholeText((long long)count); }

// The text lines of a pattern as painted, each ended by a line feed.
void writeLines(SaveFile& file, std::string_view lines) {
    LineReader reader(lines);
    while (!reader.atEnd()) file.writeLine(reader.next());
}

std::size_t lineCount(std::string_view lines) { return std::size_t(std::count(lines.begin(), lines.end(), '\n')); }

// The pattern painted before the first run: the start pattern, or the one kept when a late paint
// may have changed the start pattern since.
void writeFirstPattern(const ProgramState& state, SaveFile& file) {
    if (!state.firstPatternKept) return writePatternLines(state, file);
    file.writeLine(patternMagic);
    file.writeLine(" " + std::to_string(lineCount(state.firstPattern)));
    writeLines(file, state.firstPattern);
}

// After the last entry: the number of paints, then for each its entry, the iterations of the
// entry before it, whether it clears the field, and the pattern's entries it paints.
void writeLatePaints(const ProgramState& state, SaveFile& file) {
    file.writeLine(wholeText(state.latePaintCount));
    for (int p = 1; p <= state.latePaintCount; ++p) {
        const LatePaint& paint = state.latePaints[std::size_t(p)];
        file.writeLine(wholeText(paint.entry));
        file.writeLine(intText(paint.iterations));
        file.writeLine(wholeText(paint.clearsField ? 1 : 0));
        file.writeLine(countText(lineCount(paint.lines)));
        writeLines(file, paint.lines);
    }
}

// One late paint into slot p, after the paint at (entry, iterations) before it; false at the first
// value out of bounds or out of order.
bool readLatePaint(ProgramState& state, LineReader& reader, int p) {
    LatePaint& paint = state.latePaints[std::size_t(p)];
    std::int32_t entry = 0, clears = 0, lines = 0;
    if (!boundedValue(reader.next(), 1, state.historyCount, entry)) return false;
    const double iterations = leadingNumber(reader.next());
    const double made = double(state.historyLog.entries[std::size_t(entry)].iterations);
    if (!(iterations >= 0 && iterations <= made)) return false;
    paint.entry = entry;
    paint.iterations = std::int64_t(roundHalfEven(iterations));
    if (p > 1) {
        const LatePaint& before = state.latePaints[std::size_t(p - 1)];
        if (entry < before.entry || (entry == before.entry && paint.iterations <= before.iterations)) return false;
    }
    if (!boundedValue(reader.next(), 0, 1, clears) || !boundedValue(reader.next(), 0, maxPatternEntries, lines))
        return false;
    paint.clearsField = clears == 1;
    paint.lines.clear();
    for (int i = 0; i < lines; ++i) {
        const std::string_view line = reader.next();
        if (line.size() > maxPatternEntryLength) return false;
        paint.lines.append(line).push_back('\n');
    }
    return true;
}

// The paints after the last entry. The start pattern becomes the last one's, as the pattern was
// left when the file was saved, and the pattern painted first is kept apart.
bool readLatePaints(ProgramState& state, LineReader& reader) {
    std::int32_t count = 0;
    if (!boundedValue(reader.next(), 1, maxLatePaints, count)) return false;
    for (int p = 1; p <= count; ++p) {
        if (!readLatePaint(state, reader, p)) return false;
        state.latePaintCount = p;
    }
    state.firstPattern = state.patternOnScreen == 1 ? patternLines(state) : std::string();
    state.firstPatternKept = true;
    LineReader last(state.latePaints[std::size_t(count)].lines);
    state.patternCount = 0;
    while (!last.atEnd()) state.startPattern.patternEntries[std::size_t(++state.patternCount)].assign(last.next());
    return true;
}

}  // namespace

void writeHistoryFile(const ProgramState& state, SaveFile& file) {
    const std::string_view magic = state.latePaintCount >= 1 ? paintedHistoryMagic : historyMagic;
    if (state.cleanserInterval == 0) {
        file.writeLine(magic);
    } else {
        file.writeLine(std::string(magic) + "C");
        file.writeLine(intText(state.cleanserInterval));
    }
    file.writeLine(wholeText(state.screenWidth));
    file.writeLine(wholeText(state.screenHeight));
    file.writeLine(wholeText(state.screenMode));
    if (state.patternOnScreen == 1) writeFirstPattern(state, file);
    file.writeLine(wholeText(state.historyCount));
    for (int k = 1; k <= state.historyCount; ++k) {
        const HistoryEntry& entry = state.historyLog.entries[std::size_t(k)];
        file.writeLine(entry.ruleSetText);
        file.writeLine(intText(entry.antCount));
        file.writeLine(intText(entry.colourShift));
        file.writeLine(intText(entry.iterations));
        for (int i = 1; i <= entry.antCount; ++i) {
            const AntStart& start = state.historyLog.antStart(k, i);
            file.writeLine(intText(start.x));
            file.writeLine(intText(start.y));
            file.writeLine(intText(start.heading));
        }
    }
    if (state.latePaintCount >= 1) writeLatePaints(state, file);
}

const char* readHistoryFile(ProgramState& state, std::string_view bytes) {
    state.historyCount = 0;
    state.unNewCount = 0;
    state.patternOnScreen = 0;
    state.latePaintCount = 0;
    state.firstPatternKept = false;
    LineReader reader(bytes);

    std::string_view header = reader.next();
    const bool painted = header.substr(0, paintedHistoryMagic.size()) == paintedHistoryMagic;
    if (!painted && header.substr(0, historyMagic.size()) != historyMagic) return failLoad(state, badHistoryFile);
    state.cleanserInterval = 0;
    if (header.size() > historyMagic.size() && header[historyMagic.size()] == 'C' &&
        !boundedValue(reader.next(), int32Low, int32High, state.cleanserInterval))
        return failLoad(state, errorLoadingHistory);

    reader.next();  // width and height: the mode alone decides the screen
    reader.next();
    double modeValue = leadingNumber(reader.next());
    if (!(modeValue == 12 || within(modeValue, minScreenMode, maxScreenMode)))
        return failLoad(state, invalidScreenMode);
    int mode = int(roundHalfEven(modeValue));

    std::string_view line = reader.next();
    if (readPatternSection(state, reader, line) == PatternSection::invalid)
        return failLoad(state, invalidPatternSection);

    double count = leadingNumber(line);
    if (!(count > 0 && count <= maxHistoryEntries) || roundHalfEven(count) < 1)
        return failLoad(state, invalidHistoryNumber);
    int entries = int(roundHalfEven(count));

    state.screenMode = mode;
    state.extraColumns = modeSize(mode).width / 8 - 80;
    for (int k = 1; k <= entries; ++k) {
        state.historyCount = k;
        if (!readEntry(state, reader, k)) return failLoad(state, errorLoadingHistory);
    }
    state.historyCount = entries;
    if (painted && !readLatePaints(state, reader)) return failLoad(state, errorLoadingHistory);
    return nullptr;
}

}  // namespace virn
