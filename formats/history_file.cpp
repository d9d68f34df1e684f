// The history file writer and reader.
#include "formats/history_file.h"

#include <cmath>
#include <cstdint>
#include <string>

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
    entry.ruleSetText.assign(ruleSet);
    if (!acceptedRuleSet(state, ruleSet)) return false;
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
    return message;
}

}  // namespace

void writeHistoryFile(const ProgramState& state, SaveFile& file) {
    if (state.cleanserInterval == 0) {
        file.writeLine(historyMagic);
    } else {
        file.writeLine(std::string(historyMagic) + "C");
        file.writeLine(intText(state.cleanserInterval));
    }
    file.writeLine(wholeText(state.screenWidth));
    file.writeLine(wholeText(state.screenHeight));
    file.writeLine(wholeText(state.screenMode));
    if (state.patternOnScreen == 1) writePatternLines(state, file);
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
}

const char* readHistoryFile(ProgramState& state, std::string_view bytes) {
    state.historyCount = 0;
    state.unNewCount = 0;
    state.patternOnScreen = 0;
    LineReader reader(bytes);

    std::string_view header = reader.next();
    if (header.substr(0, historyMagic.size()) != historyMagic) return failLoad(state, badHistoryFile);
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
    return nullptr;
}

}  // namespace virn
