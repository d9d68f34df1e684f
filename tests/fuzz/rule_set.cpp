// Fuzz target: the rule set tests and the split into the rule table, at every text width.
#include <string>

#include "engine/rule_set.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

namespace {

// The table after a successful split: 1..maxRules rules of 2..16 letters that join to the text.
void checkTable(const ProgramState& s, std::string_view text) {
    const RuleTable& t = s.ruleTable;
    VIRN_FUZZ_CHECK(t.ruleCount >= 1 && t.ruleCount <= maxRules);
    std::string joined;
    for (int i = 1; i <= t.ruleCount; ++i) {
        const std::string& rule = t.rules[std::size_t(i)];
        VIRN_FUZZ_CHECK(rule.size() >= 2 && rule.size() <= 16);
        VIRN_FUZZ_CHECK(t.stateCounts[std::size_t(i)] == int(rule.size()));
        if (i > 1) joined += ':';
        joined += rule;
    }
    VIRN_FUZZ_CHECK(joined == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const int widths[] = {0, 20, 48, 80};  // extra columns at 640, 800, 1024, 1280 pixels
    ProgramState& s = *fuzz::rig(false).state;
    int saved = s.extraColumns;
    s.extraColumns = widths[data[0] % 4];
    std::string_view text = fuzz::textOf(data + 1, size - 1);

    RuleSetCheck result = checkRuleSet(s, text);
    if (result == RuleSetCheck::accepted) {
        VIRN_FUZZ_CHECK(text.size() >= 2 && text.size() <= std::size_t(16 + s.extraColumns));
        checkTable(s, text);
    } else if (result == RuleSetCheck::emptyRule || result == RuleSetCheck::badRuleLength) {
        VIRN_FUZZ_CHECK(s.ruleTable.ruleCount == 0);
    }
    VIRN_FUZZ_CHECK(ruleSetMessage(result) != nullptr);

    // The split alone takes any text, however long (replay hands it recorded rule sets).
    splitRuleSet(s, text);
    if (s.ruleTable.ruleCount != 0) checkTable(s, text);
    else VIRN_FUZZ_CHECK(s.splitError == 1 || s.splitError == 2);
    s.extraColumns = saved;
    return 0;
}
