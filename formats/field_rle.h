// Fields written as RLE files that carry their own rule table (formats/ant_automaton.h), so that
// a program that reads the format runs them on: the arena after a replay, on the torus it is, and
// a census's grid without walls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/program_state.h"
#include "engine/unbounded_field.h"
#include "platform/screen.h"

namespace virn {

// The most distinct rules a table of 16 colours can give their ants within its 256 states.
inline constexpr int maxAutomatonRules = 3;

// The rules that ants 1..antCount of a rule set follow, each once, in the order the ants first
// take them: the indices of the run's table.
std::vector<std::string> rulesOfAnts(const std::vector<std::string>& rules, int antCount);

// Why a run of this rule set text (rules joined by ':') and this many ants cannot be written as
// an RLE field; "" when it can.
std::string rleRefusal(std::string_view ruleSetText, int antCount);

// The whole arena inside its border, every cell, as "x = W, y = H, rule = NAME:TW,H" (a torus,
// as the arena wraps) and the table of the current run's rules, ants and colour shift. False with
// `error` set when the run's rules need more states than a table has. `warning` names what the
// file cannot hold: ants that share a cell (only the first of them is written), ants outside
// the arena, and the cleanser.
bool arenaRle(const ProgramState& state, const Screen& screen, std::string& text, std::string& error,
              std::string& warning);

// One ant of `rule` (letters or a turmite's notation) on a grid without walls after `moves`
// moves: the smallest box that holds every cell not in state 0 and the ant, placed by a
// "#CXRLE Pos=X,Y" line relative to the ant's start at (0, 0), with the rule's table: a letter
// rule's of 16 colours, or a turmite's of its own colours with its internal state as the ant's
// index. Requires unboundedRleRefusal(field) to be "".
std::string unboundedFieldRle(const UnboundedField& field, std::string_view rule, std::int64_t moves);

// Why the field's ant cannot be written as an RLE table (a turmite of more states than a table
// holds); "" when it can.
std::string unboundedRleRefusal(const UnboundedField& field);

// The file a rule's field goes to: RULE.rle, or for a table too long for a file name
// turmite-HASH.rle (its notation is in the file).
std::string rleFileName(std::string_view rule);

}  // namespace virn
