// Building the atlas's rule list with the rule prompt's own conversion, tests and messages.
#include "many_rules/atlas_rules.h"

#include <charconv>
#include <cstdio>

#include "engine/rule_set.h"
#include "engine/screen_setup.h"
#include "platform/files.h"

namespace virn::atlas {

namespace {

// The result is a view into the caller's own bytes, so nothing is copied and it lives only as long
// as they do. A text of blanks alone gives an empty view, which ruleFileLines then drops.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// from_chars stops at the first character it cannot use, so the whole text counts as a number only
// when it stopped at the end: "12x" fails, as does a figure too large for a long. A minus sign is
// accepted, which is why the callers test the lower bound themselves.
bool readWhole(std::string_view text, long& value) {
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && !text.empty();
}

// A rejected text as it is shown on a terminal: bytes that are not printable ASCII as \xNN, so
// that no escape sequence reaches the terminal, and a long text cut with its length given.
std::string shownText(std::string_view typed) {
    // The limit counts bytes of the input; an escaped byte takes four characters, so the shown
    // text can be longer.
    constexpr std::size_t longest = 80;
    std::string shown;
    for (std::size_t i = 0; i < typed.size() && i < longest; ++i) {
        const auto c = static_cast<unsigned char>(typed[i]);
        // The backslash is escaped as well, as \x5C, so that a typed "\x41" cannot be mistaken for
        // an escaped byte.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    if (typed.size() > longest) shown += "... (" + std::to_string(typed.size()) + " characters)";
    return shown;
}

}  // namespace

RuleChecker::RuleChecker(int screenMode, int ruleNumberMode) : ruleNumberMode_(ruleNumberMode) {
    initialiseProgramState(state_);
    const ModeSize size = modeSize(screenMode);
    applyGeometry(state_, size.width, size.height);
    // The rule prompt's own settings: the length limit grows with the text columns.
    state_.extraColumns = state_.textColumns - 80;
    state_.validLetters = validLettersText();
}

// The first ".." splits the range, so "2...5" leaves ".5" as its end and fails. The npos test has
// to stay ahead of the substr calls, which would otherwise cut at a meaningless place.
bool validRuleNumberRange(std::string_view range) {
    const auto dots = range.find("..");
    long from = 0, to = 0;
    return dots != std::string_view::npos && readWhole(range.substr(0, dots), from) &&
           readWhole(range.substr(dots + 2), to) && from >= minRuleNumber && from <= to && to <= maxRuleNumber;
}

void RuleChecker::add(RuleList& list, std::string_view typed) {
    // Texts of digits alone are judged here, before conversion: "1" and "70000" are rejected with
    // the number's own message. Everything else, the empty text included, goes on to the rule set
    // check.
    if (!typed.empty() && typed.find_first_not_of("0123456789") == std::string_view::npos) {
        long number = 0;
        if (!readWhole(typed, number) || number < minRuleNumber || number > maxRuleNumber) {
            list.rejected.push_back(shownText(typed) + ": " + notARuleNumber);
            return;
        }
    }
    const std::string text = upperCase(std::string(typed));
    const std::string ruleSet = convertRuleNumber(text, ruleNumberMode_);
    const RuleSetCheck check = checkRuleSet(state_, ruleSet);
    if (check != RuleSetCheck::accepted) {
        list.rejected.push_back(shownText(typed) + ": " + ruleSetMessage(check));
        return;
    }
    // The label repeats nothing: a text that conversion leaves as it was is its own label, while a
    // converted one is shown in front of its rule set.
    list.rules.push_back(AtlasRule{ruleSet, ruleSet == text ? ruleSet : text + " " + ruleSet});
}

std::vector<std::string_view> ruleFileLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    LineReader reader(bytes);
    while (!reader.atEnd()) {
        std::string_view line = reader.next();
        // Without a '#', find gives npos and substr keeps the whole line.
        line = trimmed(line.substr(0, line.find('#')));
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

void RuleChecker::addFile(RuleList& list, std::string_view bytes) {
    for (std::string_view line : ruleFileLines(bytes)) add(list, line);
}

bool RuleChecker::addRange(RuleList& list, std::string_view range) {
    if (!validRuleNumberRange(range)) return false;
    const auto dots = range.find("..");
    long from = 0, to = 0;
    // The range was validated above, so neither read can fail here.
    readWhole(range.substr(0, dots), from);
    readWhole(range.substr(dots + 2), to);
    for (long n = from; n <= to; ++n) add(list, std::to_string(n));
    return true;
}

}  // namespace virn::atlas
