// Rule sets: reading typed numbers, rule numbers, the tests a rule set must pass and the split
// into the rule table.
#include "engine/rule_set.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace virn {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upperCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// The value of a digit in the given base, or -1 when the character is not one.
int digitValue(char c, int base) {
    int v = -1;
    char u = upperCase(c);
    if (isDigit(u)) v = u - '0';
    else if (u >= 'A' && u <= 'F') v = u - 'A' + 10;
    return v < base ? v : -1;
}

// An integer after &H, &O, &B or a bare &, as far as the digits go.
double prefixedNumber(std::string_view text, std::size_t pos) {
    int base = 8;
    if (pos < text.size()) {
        char u = upperCase(text[pos]);
        if (u == 'H') base = 16, ++pos;
        else if (u == 'O') base = 8, ++pos;
        else if (u == 'B') base = 2, ++pos;
    }
    double value = 0;
    for (; pos < text.size(); ++pos) {
        int d = digitValue(text[pos], base);
        if (d < 0) break;
        value = value * base + d;
    }
    return value;
}

// A decimal number with sign, fraction and exponent (E or D), read as far as it goes. Only the
// characters that belong to the number are handed to strtod, so its own extras (hexadecimal,
// "inf", "nan") never apply.
double decimalAt(std::string_view text, std::size_t pos) {
    std::string number;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) number += text[pos++];
    bool digits = false;
    while (pos < text.size() && isDigit(text[pos])) number += text[pos++], digits = true;
    if (pos < text.size() && text[pos] == '.') {
        number += text[pos++];
        while (pos < text.size() && isDigit(text[pos])) number += text[pos++], digits = true;
    }
    if (!digits) return 0;
    if (pos < text.size() && (upperCase(text[pos]) == 'E' || upperCase(text[pos]) == 'D')) {
        std::size_t p = pos + 1;
        std::string exponent = "e";
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) exponent += text[p++];
        bool expDigits = false;
        while (p < text.size() && isDigit(text[p])) exponent += text[p++], expDigits = true;
        if (expDigits) number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);  // out of range gives +-HUGE_VAL, i.e. infinity
}

}  // namespace

double decimalNumber(std::string_view text) {
    std::size_t pos = text.find_first_not_of(' ');
    return pos == std::string_view::npos ? 0 : decimalAt(text, pos);
}

std::string upperCase(std::string text) {
    for (char& c : text) c = upperCase(c);
    return text;
}

double leadingNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos < text.size() && text[pos] == '&') return prefixedNumber(text, pos + 1);
    return decimalAt(text, pos);
}

double roundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    double below = std::floor(value);
    double fraction = value - below;
    if (fraction < 0.5) return below + 0.0;  // + 0.0 turns -0 into 0
    if (fraction > 0.5) return below + 1.0;
    return std::fmod(below, 2.0) == 0 ? below + 0.0 : below + 1.0;
}

std::int32_t roundToInt32(double value) {
    if (std::isnan(value)) return 0;
    double rounded = roundHalfEven(value);
    if (rounded <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (rounded >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(rounded);
}

std::string convertRuleNumber(std::string_view text, int ruleNumberMode) {
    float number = float(leadingNumber(text));  // rule numbers are read in single precision
    if (!(number > 1.0f && number < 65536.0f)) return std::string(text);
    auto n = static_cast<unsigned long>(roundHalfEven(number));
    int mode = ((ruleNumberMode % 4) + 4) % 4;
    char one = (mode == 0 || mode == 2) ? 'R' : 'L';
    char zero = (mode == 0 || mode == 2) ? 'L' : 'R';
    std::string result;
    for (int bit = 15; bit >= 0; --bit) {
        if ((n >> bit) & 1u) result += one;
        else if (!result.empty()) result += zero;
    }
    if (mode >= 2) result.assign(result.rbegin(), result.rend());
    return result;
}

RuleSetCheck checkRuleSet(ProgramState& state, std::string_view text) {
    const std::size_t longest = std::size_t(16 + (state.extraColumns > 0 ? state.extraColumns : 0));
    if (text.size() < 2 || text.size() > longest) return RuleSetCheck::badLength;
    // The rule prompt rebuilds validLetters on entry; other callers may come before it ever ran.
    const std::string fallback = state.validLetters.empty() ? validLettersText() : std::string();
    std::string_view letters = state.validLetters.empty() ? std::string_view(fallback) : state.validLetters;
    for (char c : text)
        if (letters.find(c) == std::string_view::npos) return RuleSetCheck::badCharacter;
    splitRuleSet(state, text);
    if (state.ruleTable.ruleCount >= 1) return RuleSetCheck::accepted;
    return state.splitError == 1 ? RuleSetCheck::emptyRule : RuleSetCheck::badRuleLength;
}

void splitRuleSet(ProgramState& state, std::string_view text) {
    RuleTable& table = state.ruleTable;
    if (table.rules.size() < std::size_t(maxRules) + 1) table.rules.resize(std::size_t(maxRules) + 1);
    if (table.stateCounts.size() < std::size_t(maxRules) + 1) table.stateCounts.resize(std::size_t(maxRules) + 1);
    std::string_view rest = text;
    int count = 1;
    state.splitError = 1;
    table.ruleCount = 0;
    for (;;) {
        std::size_t colon = rest.find(ruleSeparator[0]);
        if (colon == std::string_view::npos) {
            table.rules[std::size_t(count)].assign(rest);
            break;
        }
        std::string_view piece = rest.substr(0, colon);
        table.rules[std::size_t(count)].assign(piece);
        rest = rest.substr(colon + 1);
        if (piece.empty() || rest.empty()) return;  // separation failure
        if (count == maxRules) {  // more pieces than the table holds: only an unchecked text gets here
            state.splitError = 2;
            return;
        }
        ++count;
    }
    for (int i = 1; i <= count; ++i) {
        std::size_t length = table.rules[std::size_t(i)].size();
        if (length < 2 || length > 16) {
            state.splitError = 2;
            return;
        }
        table.stateCounts[std::size_t(i)] = std::int16_t(length);
    }
    table.ruleCount = count;
}

const char* ruleSetMessage(RuleSetCheck check) {
    switch (check) {
        case RuleSetCheck::accepted: return "";
        case RuleSetCheck::badLength: return "Invalid number of characters";
        case RuleSetCheck::badCharacter: return "Invalid character";
        case RuleSetCheck::emptyRule: return "Error separating rules";
        case RuleSetCheck::badRuleLength: return "Each rule must be 2 to 16 chars";
    }
    return "";
}

std::string validLettersText() { return std::string("LRFB") + ruleSeparator; }

}  // namespace virn
