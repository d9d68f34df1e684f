// The atlas's list of rules: rule sets typed as arguments, read from a file or made from a range of
// rule numbers, each converted and checked exactly as the rule prompt does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/program_state.h"

namespace virn::atlas {

struct AtlasRule {
    std::string ruleSet;  // converted and accepted, as the rule prompt leaves it in ruleSetText
    std::string label;    // the rule set, after the rule number when one was given
};

struct RuleList {
    std::vector<AtlasRule> rules;       // the valid ones, in the order given
    // "TEXT: the rule prompt's message", in the order given; TEXT with every byte that is not
    // printable ASCII as \xNN, and cut after 80 characters, so that it is safe to print.
    std::vector<std::string> rejected;
};

// The lines of a rules file that hold a rule: every non-empty one, with blanks around it and a
// # comment taken off.
std::vector<std::string_view> ruleFileLines(std::string_view bytes);
// The rule numbers are 2 to 65535: a number's base-2 digits are its rule's letters, and 1 would
// make a rule of one letter, which no rule may be.
inline constexpr long minRuleNumber = 2, maxRuleNumber = 65535;
inline constexpr const char* notARuleNumber = "Not a rule number (2 to 65535)";

// True when `range` is FROM..TO, plain digits, with 2 <= FROM <= TO <= 65535.
bool validRuleNumberRange(std::string_view range);

// Converts and checks rule sets as the rule prompt does on a screen of `screenMode`, under
// `ruleNumberMode`.
class RuleChecker {
public:
    RuleChecker(int screenMode, int ruleNumberMode);
    // Adds one typed text to the valid rules or to the rejected ones. A text of digits alone that
    // is no rule number is rejected as such (the rule prompt would call it an invalid character).
    void add(RuleList& list, std::string_view typed);
    // Every line of a rules file that holds a rule (ruleFileLines).
    void addFile(RuleList& list, std::string_view bytes);
    // The rule numbers FROM..TO (both included); false, adding nothing, when the range is not of
    // that form with 2 <= FROM <= TO <= 65535.
    bool addRange(RuleList& list, std::string_view range);

private:
    ProgramState state_;
    int ruleNumberMode_;
};

}  // namespace virn::atlas
