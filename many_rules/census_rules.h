// The census's list of rules: rules typed, read from a file or made from rule numbers, checked as the
// rule prompt checks them, and turmite tables in their notation; then every rule string of some
// lengths and every turmite of one size, each made on demand from its position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printable.h"

namespace virn::atlas {

inline constexpr int minCensusLetters = 2;
inline constexpr int maxCensusLetters = 16;

struct CensusList {
    // Accepted rule strings and tables (in the notation, without blanks), in the order given.
    std::vector<std::string> given;
    std::vector<std::string> rejected;  // "TEXT: message", safe to print on a terminal
    int lettersFrom = 0, lettersTo = -1;  // every rule of these lengths after the given ones; none when From > To
    std::string alphabet = "LR";          // their letters, in the order they count up
    int turmiteStates = 0, turmiteColours = 0;  // every table of this size after those; none for 0

    // Rules in the list (the given ones and the made ones).
    std::int64_t count() const;
    // The rule at `position` (from 0, below count()). Made rules go by length, then as numbers
    // written in the alphabet's letters, first letter first: LL LR RL RR LLL ...; the turmites
    // last, in the order of turmiteAt.
    std::string rule(std::int64_t position) const;
    // One line that differs for any two different lists: shards of one census carry the same one.
    std::string identity() const;
};

// The hash of the given rules that CensusList::identity names, taken one rule at a time in the
// list's order (a merge checks the rules of its parts against it).
struct GivenRulesHash {
    std::uint64_t value = 0xcbf29ce484222325ull;
    void add(std::string_view rule);
};

// Adds the rules given as arguments, in files' bytes (one a line, blanks around and # comments
// taken off) and as a range of rule numbers converted under `ruleNumberMode`, exactly as the rule
// prompt converts and checks them; a text that opens with '{' is a turmite table and is read as
// one. A rule set of several rules (joined by ':') is rejected: the census runs one ant. False,
// adding nothing from it, when `numbers` is not FROM..TO with 2 <= FROM <= TO <= 65535 ("" adds
// none).
bool addCensusRules(CensusList& list, const std::vector<std::string>& typed, const std::vector<std::string>& files,
                    std::string_view numbers, int ruleNumberMode);

// "N" or "FROM..TO", lengths from 2 to 16; false when it is not that.
bool parseLetterRange(std::string_view text, int& from, int& to);

// "S,C": 1 to 16 states and 1 to 16 colours, of no more tables than a census can count; false
// when it is not that.
bool parseTurmiteSize(std::string_view text, int& states, int& colours);

// Escaped text for the terminal, as every program prints what came from outside.
using virn::printable;

}  // namespace virn::atlas
