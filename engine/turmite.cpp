// The turmite notation read and written, letter rules as tables, and every table of a size.
#include "engine/turmite.h"

#include <algorithm>
#include <vector>

namespace virn {

namespace {

// One triple as read, with the characters its numbers start at (from 1), for the messages.
struct ReadTriple {
    // In the order of the notation: colour to write, turn code, next state.
    long value[3] = {};
    std::size_t at[3] = {};
};

// A cursor over the text that reads the notation's items; each failure says what it expected
// where, and the first failure stands.
class NotationReader {
public:
    explicit NotationReader(std::string_view text) : text_(text) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Moves the cursor past blanks first, so a message points at the next real character, counted
    // from 1.
    std::size_t here() { return skipBlanks(), at_ + 1; }

    // The next character, after blanks, if it is `c`.
    bool take(char c) {
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    // Does nothing after a failure, so the reading functions can go on without testing each item.
    void expect(char c) {
        if (!failed() && !take(c)) fail(std::string("Expected ") + c);
    }
    // Then ',' (true: another item follows) or '}' (false: the list ends).
    bool more() {
        // Reporting the end of the list after a failure is what ends both loops of readStates.
        if (failed()) return false;
        if (take(',')) return true;
        if (!take('}')) fail("Expected , or }");
        return false;
    }
    long number(std::size_t& at) {
        if (failed()) return 0;
        at = here();
        long value = 0;
        std::size_t digits = 0;
        // Digits past the sixth are consumed but not added, so a long number cannot overflow.
        for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_, ++digits)
            if (digits < 6) value = value * 10 + (text_[at_] - '0');
        if (digits == 0) fail("Expected a number");
        // Seven or more digits count as 999999, leading zeros included (0000001 too), which
        // checkTriple then rejects in any of the three places.
        return digits > 6 ? 999999 : value;
    }
    void fail(const std::string& what) {
        if (!failed()) error_ = what + " at character " + std::to_string(here());
    }
    bool atEnd() { return skipBlanks(), at_ == text_.size(); }

private:
    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string error_;
};

ReadTriple readTriple(NotationReader& in) {
    ReadTriple t;
    in.expect('{');
    for (int k = 0; k < 3; ++k) {
        if (k > 0) in.expect(',');
        t.value[k] = in.number(t.at[k]);
    }
    in.expect('}');
    return t;
}

// The states as lists of triples, read to the table's end; at most one triple past each limit
// is read, so that the message can name it.
std::vector<std::vector<ReadTriple>> readStates(NotationReader& in) {
    std::vector<std::vector<ReadTriple>> states;
    in.expect('{');
    do {
        // Tested before a 17th state is opened, so the message gives the place where that state
        // would start.
        if (int(states.size()) == maxTurmiteStates) return in.fail("More than 16 states"), states;
        // Each state gets at least one triple before more() is asked, so parseTurmite can use
        // states[0] and size() - 1 without testing for empty lists.
        auto& triples = states.emplace_back();
        in.expect('{');
        do {
            if (int(triples.size()) == maxTurmiteColours) return in.fail("More than 16 colours"), states;
            triples.push_back(readTriple(in));
        } while (in.more());
    } while (in.more());
    if (!in.failed() && !in.atEnd()) in.fail("Text after the table");
    return states;
}

std::string where(std::size_t at, std::size_t state, std::size_t colour) {
    return " at character " + std::to_string(at) + " (state " + std::to_string(state) + ", colour " +
           std::to_string(colour) + ")";
}

// The values of one triple against the table's size; "" when they fit.
std::string checkTriple(const ReadTriple& t, std::size_t state, std::size_t colour, int states, int colours) {
    // number() reads no sign, so the values are never negative and only upper bounds need testing.
    const long turn = t.value[1];
    if (t.value[0] >= colours)
        return "Colour " + std::to_string(t.value[0]) + " to write is not below the " + std::to_string(colours) +
               " colours" + where(t.at[0], state, colour);
    if (turn != 1 && turn != 2 && turn != 4 && turn != 8)
        return "Turn " + std::to_string(turn) + " is not 1, 2, 4 or 8" + where(t.at[1], state, colour);
    if (t.value[2] >= states)
        return "Next state " + std::to_string(t.value[2]) + " is not below the " + std::to_string(states) + " states" +
               where(t.at[2], state, colour);
    return "";
}

// Maps 1, 2, 4, 8 to 0, 1, 2, 3. Any other code would also give 3, so checkTriple must have
// accepted the turn first.
int quarterTurnsOf(long code) { return code == 1 ? 0 : code == 2 ? 1 : code == 4 ? 2 : 3; }

}  // namespace

bool looksLikeTurmite(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    return first != std::string_view::npos && text[first] == '{';
}

// The caller's table is assigned only after every triple has passed, so a failure leaves it as it
// was; on success the last check leaves error empty.
bool parseTurmite(std::string_view text, Turmite& table, std::string& error) {
    NotationReader in(text);
    const std::vector<std::vector<ReadTriple>> states = readStates(in);
    if (in.failed()) return error = in.error(), false;
    const std::size_t colours = states[0].size();
    for (std::size_t s = 1; s < states.size(); ++s) {
        if (states[s].size() == colours) continue;
        // At the first triple too many, or at the last one of a state that has too few.
        const std::size_t c = std::min(colours, states[s].size() - 1);
        // With 3 colours in state 0, a state of 5 triples is reported at index 3, its first extra
        // one, and a state of 2 at index 1, its last.
        error = "State " + std::to_string(s) + " has " + std::to_string(states[s].size()) + " colours and state 0 has " +
                std::to_string(colours) + ": each state needs one triple for each colour" +
                where(states[s][c].at[0], s, c);
        return false;
    }
    Turmite made;
    made.states = int(states.size());
    made.colours = int(colours);
    for (std::size_t s = 0; s < states.size(); ++s)
        for (std::size_t c = 0; c < colours; ++c) {
            const ReadTriple& t = states[s][c];
            error = checkTriple(t, s, c, made.states, made.colours);
            if (!error.empty()) return false;
            made.at(int(s), int(c)) = {std::uint8_t(t.value[0]), std::uint8_t(quarterTurnsOf(t.value[1])),
                                       std::uint8_t(t.value[2])};
        }
    table = made;
    return true;
}

std::string turmiteNotation(const Turmite& table) {
    std::string text = "{";
    for (int s = 0; s < table.states; ++s) {
        text += s ? ",{" : "{";
        for (int c = 0; c < table.colours; ++c) {
            const TurmiteMove& m = table.at(s, c);
            text += (c ? ",{" : "{") + std::to_string(m.write) + "," + std::to_string(turnCode(m.turn)) + "," +
                    std::to_string(m.next) + "}";
        }
        text += "}";
    }
    return text + "}";
}

// Each colour is written as the next one and the last wraps to 0: "RL" gives colour 0 write 1,
// turn 1 and colour 1 write 0, turn 3. A letter other than R, B or L goes straight on.
Turmite letterTurmite(std::string_view letters) {
    Turmite table;
    table.states = 1;
    table.colours = int(letters.size());
    for (int c = 0; c < table.colours; ++c) {
        const char letter = letters[std::size_t(c)];
        const int turn = letter == 'R' ? 1 : letter == 'B' ? 2 : letter == 'L' ? 3 : 0;
        table.at(0, c) = {std::uint8_t((c + 1) % table.colours), std::uint8_t(turn), 0};
    }
    return table;
}

// The inverse of letterTurmite: empty unless there is one state, at least two colours and each
// colour writes its successor cyclically.
std::string turmiteLetters(const Turmite& table) {
    if (table.states != 1 || table.colours < 2) return "";
    std::string letters;
    for (int c = 0; c < table.colours; ++c) {
        const TurmiteMove& m = table.at(0, c);
        if (m.write != (c + 1) % table.colours) return "";
        // The index order must match the turn numbers letterTurmite assigns: F 0, R 1, B 2, L 3.
        letters += "FRBL"[m.turn & 3];
    }
    return letters;
}

std::int64_t turmiteCount(int states, int colours) {
    // The choices for one triple: a colour, one of 4 turns and a state. Two states and two colours
    // give 16 choices for each of 4 triples, 65536 tables in all.
    const std::int64_t base = 4 * std::int64_t(states) * colours;
    std::int64_t count = 1;
    for (int digit = 0; digit < states * colours; ++digit) {
        // Dividing before multiplying keeps the product at or below 2^62; a larger count is
        // reported as -1.
        if (count > (std::int64_t(1) << 62) / base) return -1;
        count *= base;
    }
    return count;
}

// Reads position as a number with one digit per triple, the last colour of the last state being
// the lowest digit. It must lie from 0 to below turmiteCount, since higher digits would be dropped
// and two positions would give the same table.
Turmite turmiteAt(int states, int colours, std::int64_t position) {
    Turmite table;
    table.states = states;
    table.colours = colours;
    const std::int64_t base = 4 * std::int64_t(states) * colours;
    for (int digit = states * colours - 1; digit >= 0; --digit, position /= base) {
        const int value = int(position % base);
        // A digit is (write * 4 + turn) * states + next. With 1 state and 2 colours the base is 8,
        // so position 13 has digits 1 and 5: colour 0 writes 0 with turn 1, and colour 1 writes 1
        // with turn 1.
        table.at(digit / colours, digit % colours) = {std::uint8_t(value / (4 * states)),
                                                      std::uint8_t(value / states % 4), std::uint8_t(value % states)};
    }
    return table;
}

}  // namespace virn
