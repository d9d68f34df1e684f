// The ants' table of transitions: for every colour a cell can be left with, and every ant that can
// step onto it, the state it takes; then the cells that ants leave.
#include "formats/ant_automaton.h"

#include <cstdio>

#include "engine/ant_step.h"
#include "engine/turmite.h"
#include "platform/screen.h"
#include "platform/view.h"

namespace virn {

namespace {

// The neighbours in the order of a transition after the cell itself: north, east, south, west.
// Their numbers are the headings that point at them from the cell.
constexpr char sideLetter[4] = {'n', 'e', 's', 'w'};

// An ant's state taken apart.
struct AntOf {
    int index, colour, heading;
};

AntOf antOf(const AntAutomaton& a, int state) {
    const int k = state - a.colours;
    return {k / (4 * a.colours), k / 4 % a.colours, k % 4};
}

// Where the ant of `state` goes: the colour it leaves, the heading it steps in, the index it takes.
struct Departure {
    int leaves, heading, index;
};

Departure departureOf(const AntAutomaton& a, int state) {
    const AntOf ant = antOf(a, state);
    const AntMove& m = a.move(ant.index, ant.colour);
    return {m.colour, (ant.heading + m.turn) & 3, m.next};
}

void appendVar(std::string& out, const std::string& name, const std::vector<int>& members) {
    out += "var " + name + "={";
    for (std::size_t i = 0; i < members.size(); ++i) out += (i ? "," : "") + std::to_string(members[i]);
    out += "}\n";
}

void appendTransition(std::string& out, const std::string (&slots)[5], int result) {
    for (const std::string& slot : slots) out += slot + ",";
    out += std::to_string(result) + "\n";
}

// The variables, which the transitions below name: a1..a4 any state (four, since one name stands
// for one state within a transition); bC a cell that is left with colour C (a plain cell of C, or
// an ant that leaves C behind); lC only the ants that leave C; and for each side and index, the
// ants on that side of a cell that step onto it and carry that index on (n0: from the north, 0).
void appendVars(const AntAutomaton& a, std::string& out) {
    std::vector<int> all;
    for (int s = 0; s < a.states(); ++s) all.push_back(s);
    for (int k = 1; k <= 4; ++k) appendVar(out, "a" + std::to_string(k), all);
    for (int c = 0; c < a.colours; ++c) {
        std::vector<int> leaving;
        for (int s = a.colours; s < a.states(); ++s)
            if (departureOf(a, s).leaves == c) leaving.push_back(s);
        if (!leaving.empty()) appendVar(out, "l" + std::to_string(c), leaving);
        leaving.insert(leaving.begin(), c);
        appendVar(out, "b" + std::to_string(c), leaving);
    }
    for (int side = 0; side < 4; ++side)
        for (int e = 0; e < a.indices; ++e) {
            std::vector<int> arriving;
            for (int s = a.colours; s < a.states(); ++s) {
                const Departure d = departureOf(a, s);
                if (d.heading == ((side + 2) & 3) && d.index == e) arriving.push_back(s);
            }
            if (!arriving.empty()) appendVar(out, sideLetter[side] + std::to_string(e), arriving);
        }
}

bool anyArrives(const AntAutomaton& a, int side, int e) {
    for (int s = a.colours; s < a.states(); ++s) {
        const Departure d = departureOf(a, s);
        if (d.heading == ((side + 2) & 3) && d.index == e) return true;
    }
    return false;
}

bool anyLeaves(const AntAutomaton& a, int colour) {
    for (int s = a.colours; s < a.states(); ++s)
        if (departureOf(a, s).leaves == colour) return true;
    return false;
}

// An ant that steps onto a cell takes the colour the cell is left with, whether the cell was
// plain or another ant leaves it at the same time. Should two ants step onto one cell, the one
// from the side named first (north, east, south, west) takes it and the other is lost.
void appendTransitions(const AntAutomaton& a, std::string& out) {
    out += "\n# An ant steps onto the cell from the north, east, south or west.\n";
    for (int side = 0; side < 4; ++side)
        for (int e = 0; e < a.indices; ++e) {
            if (!anyArrives(a, side, e)) continue;
            for (int c = 0; c < a.colours; ++c) {
                std::string slots[5] = {"b" + std::to_string(c), "a1", "a2", "a3", "a4"};
                slots[1 + side] = sideLetter[side] + std::to_string(e);
                appendTransition(out, slots, a.antState(e, c, (side + 2) & 3));
            }
        }
    out += "\n# An ant leaves the cell with its new colour.\n";
    for (int c = 0; c < a.colours; ++c)
        if (anyLeaves(a, c)) {
            const std::string slots[5] = {"l" + std::to_string(c), "a1", "a2", "a3", "a4"};
            appendTransition(out, slots, c);
        }
}

void appendColours(const AntAutomaton& a, std::string& out) {
    out += "\n@COLORS\n";
    for (int s = 0; s < a.states(); ++s) {
        const std::uint32_t rgb = s < a.colours ? vgaPalette[s] : antMarkColour;
        out += std::to_string(s) + " " + std::to_string(rgb >> 16 & 255) + " " + std::to_string(rgb >> 8 & 255) + " " +
               std::to_string(rgb & 255) + "\n";
    }
}

}  // namespace

int colourOfState(int state) { return state < 16 ? state : (state - 16) / 4 % 16; }

AntAutomaton letterRuleAutomaton(const std::vector<std::string>& rules, int colourShift, std::string name) {
    AntAutomaton a;
    a.name = std::move(name);
    a.colours = 16;
    a.indices = int(rules.size());
    for (int r = 0; r < a.indices; ++r)
        for (int c = 0; c < a.colours; ++c) {
            const std::uint8_t m = cellMove(c, rules[std::size_t(r)], colourShift);
            a.moves.push_back({std::uint8_t(m & 15), std::uint8_t(m >> 4 & 3), std::uint8_t(r)});
        }
    return a;
}

AntAutomaton turmiteAutomaton(const Turmite& turmite) {
    AntAutomaton a;
    const std::string notation = turmiteNotation(turmite);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : notation) hash = (hash ^ c) * 0x100000001b3ull;
    char name[64];
    std::snprintf(name, sizeof name, "VIRN_T%dx%d_%016llx", turmite.states, turmite.colours, (unsigned long long)hash);
    a.name = name;
    a.colours = turmite.colours;
    a.indices = turmite.states;
    a.indexMeans = "its internal state";
    for (int s = 0; s < turmite.states; ++s)
        for (int c = 0; c < turmite.colours; ++c) {
            const TurmiteMove& m = turmite.at(s, c);
            a.moves.push_back({m.write, m.turn, m.next});
        }
    return a;
}

std::string automatonName(const std::vector<std::string>& rules, int colourShift) {
    std::string name = "VIRN";
    for (const std::string& rule : rules) name += "_" + rule;
    if (colourShift != 0 && !rules.empty()) name += "_s" + std::to_string(colourShift);
    return name;
}

void appendRuleSection(const AntAutomaton& a, std::string& out) {
    out += "\n@RULE " + a.name + "\n\n@TABLE\n";
    out += "# States 0 to " + std::to_string(a.colours - 1) + " are the cells' colours. An ant is the state " +
           std::to_string(a.colours) + " + 4 * (" + std::to_string(a.colours) +
           " * index + colour) + heading:\n# the colour under it, its heading (0 up, 1 right, 2 down, 3 left) "
           "and its index (" + a.indexMeans + ").\n";
    out += "n_states:" + std::to_string(a.states()) + "\nneighborhood:vonNeumann\nsymmetries:none\n\n";
    appendVars(a, out);
    appendTransitions(a, out);
    appendColours(a, out);
}

}  // namespace virn
