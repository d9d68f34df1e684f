// The yardsticks of the step's speed: the fastest plain loops known for each case, doing an
// ant's work on the same field and nothing else. A table per colour, one pair per rule with the
// colour shift folded in; for one ant a switch on the heading, whose well-predicted branch beats
// a branch-free step on the ant's chain of dependent loads; for many ants a branch-free step and
// wrap, since a branch on the headings of 200 independent ants mispredicts (the switch is about
// 1.9 times slower there).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/program_state.h"

namespace virn {

// The turn and the next colour by cell colour, for each rule of a rule set ("LR:LLRR").
struct PlainRules {
    std::uint8_t turn[maxRules][256] = {};
    std::uint8_t next[maxRules][256] = {};
    int count = 0;
    const std::uint8_t* antTurn[maxAnts + 1] = {};  // ant i's rule's tables
    const std::uint8_t* antNext[maxAnts + 1] = {};

    PlainRules(std::string_view ruleSet, int shift) {
        while (count < maxRules) {
            const std::size_t end = ruleSet.find(':');
            fill(ruleSet.substr(0, end), shift);
            if (end == std::string_view::npos) break;
            ruleSet.remove_prefix(end + 1);
        }
        for (int i = 1; i <= maxAnts; ++i) {
            antTurn[i] = turn[(i - 1) % count];
            antNext[i] = next[(i - 1) % count];
        }
    }

private:
    void fill(std::string_view letters, int shift) {
        const int states = int(letters.size());
        for (int c = 0; c < 256; ++c) {
            int s = c;
            if (s > 0 && (s -= shift) < 1) s = 15;
            if (s >= states) s = 0;
            const char m = letters[std::size_t(s)];
            turn[count][c] = m == 'R' ? 1 : m == 'L' ? 3 : m == 'B' ? 2 : 0;
            int t = s + 1 >= states ? 0 : s + 1;
            if (t > 0 && (t += shift) > 15) t = 1;
            next[count][c] = std::uint8_t(t);
        }
        ++count;
    }
};

// One ant, in locals, by a switch on the heading.
inline void plainLoop(std::uint8_t* field, int width, const Arena& a, const PlainRules& rules, Ant& ant, long steps) {
    const std::uint8_t* turn = rules.turn[0];
    const std::uint8_t* next = rules.next[0];
    int x = ant.x, y = ant.y, h = ant.heading;
    for (long i = 0; i < steps; ++i) {
        std::uint8_t* cell = field + y * width + x;
        const int c = *cell;
        h = (h + turn[c]) & 3;
        *cell = next[c];
        switch (h) {
            case 0: if (--y <= a.top) y = a.bottom - 1; break;
            case 1: if (++x >= a.right) x = a.left + 1; break;
            case 2: if (++y >= a.bottom) y = a.top + 1; break;
            default: if (--x <= a.left) x = a.right - 1; break;
        }
    }
    ant = Ant{x, y, h};
}

// Ants 1..count in turn, `passes` times, branch-free; rule i dealt to ant i in turn.
template <bool oneRule>
inline void plainPasses(std::uint8_t* field, int width, const Arena& a, const PlainRules& rules, Ant* ants,
                        int count, long passes) {
    static constexpr int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
    for (long p = 0; p < passes; ++p)
        for (int i = 1; i <= count; ++i) {
            const std::uint8_t* turn = oneRule ? rules.turn[0] : rules.antTurn[i];
            const std::uint8_t* next = oneRule ? rules.next[0] : rules.antNext[i];
            Ant& ant = ants[i];
            int x = ant.x, y = ant.y;
            std::uint8_t* cell = field + y * width + x;
            const int c = *cell;
            const int h = (ant.heading + turn[c]) & 3;
            *cell = next[c];
            x += dx[h];
            y += dy[h];
            x = x >= a.right ? a.left + 1 : x;
            x = x <= a.left ? a.right - 1 : x;
            y = y >= a.bottom ? a.top + 1 : y;
            y = y <= a.top ? a.bottom - 1 : y;
            ant = Ant{x, y, h};
        }
}

inline void plainLoop(std::uint8_t* field, int width, const Arena& a, const PlainRules& rules, Ant* ants, int count,
                      long passes) {
    if (rules.count == 1) plainPasses<true>(field, width, a, rules, ants, count, passes);
    else plainPasses<false>(field, width, a, rules, ants, count, passes);
}

}  // namespace virn
