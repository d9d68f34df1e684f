// Ants written as a cellular automaton, so that a program that runs rule tables runs them on:
// the @RULE section of an RLE file, with its @TABLE of transitions and its @COLORS.
//
// A cell without an ant holds its colour, 0..colours-1. A cell with an ant holds
// colours + 4 * (index * colours + colour) + heading: the colour under the ant, its heading (0 up,
// 1 right, 2 down, 3 left) and its index, which is whatever else decides its moves (its rule
// among several, or the internal state of a turmite). In one generation each ant writes the
// colour its move gives to its cell, turns and steps onto the neighbour it now faces, taking the
// index its move gives. All cells change at once, so the table moves several ants together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace virn {

struct Turmite;

// What an ant does on a cell of one colour while it carries one index.
struct AntMove {
    std::uint8_t colour = 0;  // the colour the cell becomes
    std::uint8_t turn = 0;    // quarter turns to the right: 0 straight on, 1 right, 2 back, 3 left
    std::uint8_t next = 0;    // the index the ant carries on
};

// The most states a table may have.
inline constexpr int maxAutomatonStates = 256;

struct AntAutomaton {
    std::string name;  // letters, digits, - and _
    int colours = 16;  // the cells' colours 0..colours-1
    int indices = 0;
    std::vector<AntMove> moves;  // moves[index * colours + colour]
    const char* indexMeans = "the rule it follows";  // for the table's comment

    const AntMove& move(int index, int colour) const { return moves[std::size_t(index * colours + colour)]; }
    int states() const { return colours + 4 * colours * indices; }
    int antState(int index, int colour, int heading) const { return colours + 4 * (index * colours + colour) + heading; }
};

// The colour that a state of a table of 16 colours shows: an ant's state the colour under it.
int colourOfState(int state);

// Ants of letter rules under a colour shift, as the arena's step runs them on the colours
// 0..15: index r moves by rules[r] and keeps r. `name` is the table's name.
AntAutomaton letterRuleAutomaton(const std::vector<std::string>& rules, int colourShift, std::string name);

// One turmite as a table of its own colours, index s its internal state s, named
// "VIRN_T" S "x" C "_" and a hash of its notation, since its notation cannot be a name.
AntAutomaton turmiteAutomaton(const Turmite& turmite);

// A table's name for rules under a shift: "VIRN_" and the rules joined by "_", then "_s" and
// the shift when it is not 0 ("VIRN_LLRR_RL_s3"); "VIRN" for none.
std::string automatonName(const std::vector<std::string>& rules, int colourShift);

// Appends "@RULE name", the "@TABLE" (von Neumann neighbours, no symmetries) and the "@COLORS"
// (the cells' colours in the standard 16-colour palette, the ants in the window's mark colour).
// Requires states() <= maxAutomatonStates and colours <= 16.
void appendRuleSection(const AntAutomaton& automaton, std::string& out);

}  // namespace virn
