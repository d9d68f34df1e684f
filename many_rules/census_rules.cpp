// The census's rule list: the atlas's checker for the rules given, and the rules made by length.
#include "many_rules/census_rules.h"

#include <charconv>
#include <cstdio>

#include "many_rules/atlas_rules.h"
#include "engine/rule_set.h"
#include "engine/screen_setup.h"
#include "engine/turmite.h"

namespace virn::atlas {

namespace {

// Builds the census's list of rules and gives each rule a fixed position in it. The list is the
// given rules, then the letter rules from the shortest length to the longest, then the turmite
// tables; only the given ones are stored, and the others are worked out from their position when
// asked for. Typed texts, file lines and a number range pass through a checker or the table parser
// and end up as given or as rejected with a reason. Counting, looking up and identifying the list
// must agree on this order.
constexpr const char* oneRuleMessage = "A census runs one rule: no ':'";

std::int64_t power(std::int64_t base, int exponent) {
    std::int64_t value = 1;
    while (exponent-- > 0) value *= base;
    return value;
}

// The whole text has to be the number: "12x" stops before the end and fails, as does an empty
// text. A failed read may still have changed `value`, as "12x" leaves 12 in it.
bool readNumber(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && !text.empty();
}

// The rejected text cut and escaped; the rule prompt's message after it kept whole.
std::string safeRejection(const std::string& entry) {
    for (const char* why : {ruleSetMessage(RuleSetCheck::badLength), ruleSetMessage(RuleSetCheck::badCharacter),
                            ruleSetMessage(RuleSetCheck::emptyRule), ruleSetMessage(RuleSetCheck::badRuleLength),
                            notARuleNumber}) {
        // Only the end of the entry is compared, since the rejected text before it could contain
        // the same words.
        const std::string message = std::string(": ") + why;
        if (entry.size() >= message.size() && entry.compare(entry.size() - message.size(), message.size(), message) == 0)
            return printable(std::string_view(entry).substr(0, entry.size() - message.size())) + message;
    }
    return printable(entry);
}

// Takes the hash so far and returns it carried on, so calls can be chained. The bytes are read as
// unsigned, as a negative char would be sign-extended and flip the upper bits.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

}  // namespace

std::int64_t CensusList::count() const {
    std::int64_t total = std::int64_t(given.size());
    for (int n = lettersFrom; n <= lettersTo; ++n) total += power(std::int64_t(alphabet.size()), n);
    if (turmiteStates > 0) total += turmiteCount(turmiteStates, turmiteColours);
    return total;
}

// Expects a position from 0 to count() - 1. Within the letter rules it first steps over the
// shorter lengths, then writes the rest as a number in base alphabet size. With the alphabet LR,
// lengths 2..3 and none given, position 6 passes the 4 rules of length 2; the remaining 2 is 010
// in base 2, so the rule is LRL.
std::string CensusList::rule(std::int64_t position) const {
    if (position < std::int64_t(given.size())) return given[std::size_t(position)];
    position -= std::int64_t(given.size());
    const std::int64_t base = std::int64_t(alphabet.size());
    std::int64_t letters = 0;
    for (int n = lettersFrom; n <= lettersTo; ++n) letters += power(base, n);
    // Tables must be split off before the search for a length, which has no upper end of its own
    // and would run past lettersTo.
    if (position >= letters) return turmiteNotation(turmiteAt(turmiteStates, turmiteColours, position - letters));
    int length = lettersFrom;
    for (std::int64_t here = power(base, length); position >= here; here = power(base, length)) {
        position -= here;
        ++length;
    }
    std::string text(std::size_t(length), alphabet[0]);
    // Filled from the right, so the last letter changes fastest from one position to the next.
    for (int i = length - 1; i >= 0; --i, position /= base) text[std::size_t(i)] = alphabet[std::size_t(position % base)];
    return text;
}

// The line feed marks where a rule ends: without it, L then RR would hash the same as LR then R.
void GivenRulesHash::add(std::string_view rule) { value = fnv1a(fnv1a(value, rule), "\n"); }

std::string CensusList::identity() const {
    GivenRulesHash hash;
    for (const std::string& rule : given) hash.add(rule);
    char line[160];
    std::snprintf(line, sizeof line, "rules %lld given %zu %016llx letters %d..%d %s turmites %d,%d", (long long)count(),
                  given.size(), (unsigned long long)hash.value, lettersFrom, lettersTo, alphabet.c_str(), turmiteStates,
                  turmiteColours);
    return line;
}

namespace {

// The rules the checker took and refused, into the list; the checker's list left empty.
void takeChecked(CensusList& list, RuleList& rules) {
    for (const AtlasRule& rule : rules.rules) {
        if (rule.ruleSet.find(ruleSeparator) == std::string::npos)
            list.given.push_back(rule.ruleSet);
        else
            list.rejected.push_back(printable(rule.label) + ": " + oneRuleMessage);
    }
    for (const std::string& entry : rules.rejected) list.rejected.push_back(safeRejection(entry));
    rules = {};
}

// One text given: a table read in its notation, or a rule checked as the rule prompt checks it.
void addGiven(CensusList& list, RuleChecker& checker, std::string_view text) {
    if (!looksLikeTurmite(text)) {
        // A list of its own for each text, taken over at once, keeps rules and tables in the order
        // they were given, as tables go straight into the census's list.
        RuleList rules;
        checker.add(rules, text);
        return takeChecked(list, rules);
    }
    Turmite table;
    std::string error;
    // A table is kept as turmiteNotation writes it, not as it was typed, and that form is what the
    // identity hashes.
    if (parseTurmite(text, table, error))
        list.given.push_back(turmiteNotation(table));
    else
        list.rejected.push_back(printable(text) + ": " + error);
}

}  // namespace

bool addCensusRules(CensusList& list, const std::vector<std::string>& typed, const std::vector<std::string>& files,
                    std::string_view numbers, int ruleNumberMode) {
    RuleChecker checker(maxScreenMode, ruleNumberMode);
    RuleList rules;
    // The range is read first, so a bad one returns false with the list still untouched. Its rules
    // are taken over last and so stand after the typed ones and those from files.
    if (!numbers.empty() && !checker.addRange(rules, numbers)) return false;
    for (const std::string& text : typed) addGiven(list, checker, text);
    for (const std::string& bytes : files)
        for (std::string_view line : ruleFileLines(bytes)) addGiven(list, checker, line);
    takeChecked(list, rules);
    return true;
}

// A single number stands for both ends: "3" gives 3..3, and "2..5" gives 2 to 5. An open end such
// as "..5" fails, because an empty text is no number. Use `from` and `to` only after true, as they
// may be changed on false too.
bool parseLetterRange(std::string_view text, int& from, int& to) {
    const auto dots = text.find("..");
    if (dots == std::string_view::npos) {
        if (!readNumber(text, from)) return false;
        to = from;
    } else if (!readNumber(text.substr(0, dots), from) || !readNumber(text.substr(dots + 2), to)) {
        return false;
    }
    return minCensusLetters <= from && from <= to && to <= maxCensusLetters;
}

bool parseTurmiteSize(std::string_view text, int& states, int& colours) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos || !readNumber(text.substr(0, comma), states) ||
        !readNumber(text.substr(comma + 1), colours))
        return false;
    return states >= 1 && states <= maxTurmiteStates && colours >= 1 && colours <= maxTurmiteColours &&
           turmiteCount(states, colours) > 0;
}

}  // namespace virn::atlas
