// Turmites: ants with internal states, in the table notation their published lists use,
// {{{w,t,s},{w,t,s},...},{...}}: one list per internal state (from 0), in it one triple per cell
// colour (from 0) of the colour to write, the turn (1 none, 2 right, 4 back, 8 left) and the next
// internal state. VIRN's letter rules are the turmites of one state whose cells advance by one
// colour: RL is {{{1,2,0},{0,8,0}}}.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace virn {

inline constexpr int maxTurmiteStates = 16;
inline constexpr int maxTurmiteColours = 16;

// What the ant does on a cell of one colour in one internal state.
struct TurmiteMove {
    std::uint8_t write = 0;  // the colour the cell is left with
    std::uint8_t turn = 0;   // quarter turns to the right: 0 none, 1 right, 2 back, 3 left
    std::uint8_t next = 0;   // the internal state the ant goes on in
    friend bool operator==(const TurmiteMove&, const TurmiteMove&) = default;
};

struct Turmite {
    int states = 0, colours = 0;  // 1..16 each once parsed or made
    std::array<TurmiteMove, maxTurmiteStates * maxTurmiteColours> moves{};

    TurmiteMove& at(int state, int colour) { return moves[std::size_t(state * maxTurmiteColours + colour)]; }
    const TurmiteMove& at(int state, int colour) const {
        return moves[std::size_t(state * maxTurmiteColours + colour)];
    }
    friend bool operator==(const Turmite&, const Turmite&) = default;
};

// The notation's turn code of a turn in quarter turns to the right (0 -> 1, 1 -> 2, 2 -> 4, 3 -> 8).
inline constexpr int turnCode(int quarterTurns) { return 1 << (quarterTurns & 3); }

// True when the text, after any blanks, opens with '{': it is meant as a table, not as letters.
bool looksLikeTurmite(std::string_view text);

// Reads the notation, blanks allowed between its items. False with `error` saying what is wrong
// and where (the character, counted from 1, and the state and colour of the triple), such as
// "Turn 3 is not 1, 2, 4 or 8 at character 6 (state 0, colour 0)".
bool parseTurmite(std::string_view text, Turmite& table, std::string& error);

// The notation of a table, without blanks.
std::string turmiteNotation(const Turmite& table);

// The table of a letter rule (2 to 16 of L, R, F, B): one state, colour c written as c + 1 and
// the last colour as 0, the turn by the letter of c.
Turmite letterTurmite(std::string_view letters);

// The letters of a table that is a letter rule, "" for any other.
std::string turmiteLetters(const Turmite& table);

// Every table of `states` states and `colours` colours, (4 * states * colours) to the power
// states * colours of them: the tables counted as numbers whose digits are the triples in the
// notation's order, the first most significant, each triple's digit counting up by the colour
// written, then the turn (1, 2, 4, 8), then the next state. -1 when there are more than 2^62.
std::int64_t turmiteCount(int states, int colours);
// The table at `position` (from 0, below turmiteCount) in that order.
Turmite turmiteAt(int states, int colours, std::int64_t position);

}  // namespace virn
