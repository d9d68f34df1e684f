// The yardstick of the step's speed: the plainest loop that does an ant's work on the same field,
// a table by colour for the turn and one for the next colour, a branch on the heading, the wrap.
// It knows one rule and no colour shift, and keeps nothing else.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/program_state.h"

namespace virn {

struct PlainRule {
    std::uint8_t turn[256] = {};
    std::uint8_t next[256] = {};

    explicit PlainRule(std::string_view letters) {
        const int states = int(letters.size());
        for (int c = 0; c < states; ++c) {
            const char m = letters[std::size_t(c)];
            turn[c] = m == 'R' ? 1 : m == 'L' ? 3 : m == 'B' ? 2 : 0;
            next[c] = std::uint8_t(c + 1 < states ? c + 1 : 0);
        }
    }
};

// One ant, in locals.
inline void plainLoop(std::uint8_t* field, int width, const Arena& a, const PlainRule& rule, Ant& ant, long steps) {
    int x = ant.x, y = ant.y, h = ant.heading;
    for (long i = 0; i < steps; ++i) {
        std::uint8_t& cell = field[y * width + x];
        h = (h + rule.turn[cell]) & 3;
        cell = rule.next[cell];
        switch (h) {
            case 0: if (--y <= a.top) y = a.bottom - 1; break;
            case 1: if (++x >= a.right) x = a.left + 1; break;
            case 2: if (++y >= a.bottom) y = a.top + 1; break;
            default: if (--x <= a.left) x = a.right - 1; break;
        }
    }
    ant = Ant{x, y, h};
}

// Ants 1..count in turn, `passes` times.
inline void plainLoop(std::uint8_t* field, int width, const Arena& a, const PlainRule& rule, Ant* ants, int count,
                      long passes) {
    for (long p = 0; p < passes; ++p)
        for (int i = 1; i <= count; ++i) {
            Ant& ant = ants[i];
            std::uint8_t& cell = field[ant.y * width + ant.x];
            ant.heading = (ant.heading + rule.turn[cell]) & 3;
            cell = rule.next[cell];
            switch (ant.heading) {
                case 0: if (--ant.y <= a.top) ant.y = a.bottom - 1; break;
                case 1: if (++ant.x >= a.right) ant.x = a.left + 1; break;
                case 2: if (++ant.y >= a.bottom) ant.y = a.top + 1; break;
                default: if (--ant.x <= a.left) ant.x = a.right - 1; break;
            }
        }
}

}  // namespace virn
