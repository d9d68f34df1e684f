// Rule sets: reading typed numbers, rule numbers, the tests a rule set must pass and the split
// into the rule table.
#pragma once

#include <string>
#include <string_view>

#include "engine/program_state.h"

namespace virn {

// The number at the start of a text: blanks skipped, then a decimal number with sign, fraction and
// exponent (E or D), or &H / &O / &B (and & alone: octal) integers; 0X and no number give 0.
// Huge values give +-infinity rather than failing.
double leadingNumber(std::string_view text);

// A plain decimal number at the start of a text (blanks skipped; sign, fraction, exponent E or D)
// with none of the & prefixes: how the numbers of pattern entries and counts are read. However
// many digits it has, it gives a finite value or +-infinity.
double decimalNumber(std::string_view text);

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);
// The same, clamped into the 32-bit range (NaN gives 0): for fields that must hold any answer.
std::int32_t roundToInt32(double value);

// The L/R rule string of a rule number under `ruleNumberMode` (0..3), or the text unchanged when
// its leading number is not strictly between 1 and 65536.
std::string convertRuleNumber(std::string_view text, int ruleNumberMode);

enum class RuleSetCheck { accepted, badLength, badCharacter, emptyRule, badRuleLength };

// The three tests in order (length 2..16 + extraColumns, characters of validLetters, the split);
// when the first two pass the rule table is rebuilt by splitRuleSet.
RuleSetCheck checkRuleSet(ProgramState& state, std::string_view text);

// Rebuilds the rule table from the text: ruleCount >= 1 on success; ruleCount 0 and splitError 1
// (an empty piece) or 2 (a rule of fewer than 2 or more than 16 letters) on failure.
void splitRuleSet(ProgramState& state, std::string_view text);

// The rule prompt's words for a failed check ("" for accepted).
const char* ruleSetMessage(RuleSetCheck check);

// The text with its letters a..z in upper case: how typed answers are compared.
std::string upperCase(std::string text);

// "LRFB" followed by the rule separator.
std::string validLettersText();

}  // namespace virn
