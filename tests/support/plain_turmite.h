// A turmite stepped plainly from what its notation means, for checking the census against: its
// own reading of {{{w,t,s},...},...}, the cells in a map, and the ant's whole state after every
// move kept, so that a period, a drift and an onset can be checked by their definitions.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace virn::testing {

struct PlainTurmite {
    // One state's triple for one colour: the colour to write, the turn code, the next state.
    struct Triple {
        int write = 0, turn = 1, next = 0;
    };
    struct Ant {
        std::int64_t x = 0, y = 0;
        int heading = 0;  // 0 up (y - 1), 1 right (x + 1), 2 down, 3 left
        int state = 0;
        bool operator==(const Ant&) const = default;
    };

    int colours = 0;
    std::vector<std::vector<Triple>> table;  // [state][colour]
    std::unordered_map<std::uint64_t, int> cells;  // the cells ever written; the rest are 0
    Ant ant;
    std::vector<Ant> path{Ant{}};  // the ant before each move

    // Reads the numbers of the notation in order, three a triple, a state ending at each "}}".
    explicit PlainTurmite(const std::string& notation) {
        int depth = 0, number = -1;
        std::vector<int> triple;
        for (char c : notation) {
            if (c >= '0' && c <= '9') {
                number = (number < 0 ? 0 : number * 10) + (c - '0');
                continue;
            }
            if (number >= 0) triple.push_back(number), number = -1;
            if (c == '{' && ++depth == 2) table.emplace_back();
            if (c != '}') continue;
            if (depth-- == 3) table.back().push_back({triple[0], triple[1], triple[2]}), triple.clear();
        }
        colours = int(table.front().size());
    }

    static std::uint64_t key(std::int64_t x, std::int64_t y) { return std::uint64_t(x) << 32 ^ std::uint32_t(y); }
    int colour(std::int64_t x, std::int64_t y) const {
        const auto found = cells.find(key(x, y));
        return found == cells.end() ? 0 : found->second;
    }

    // Read the cell, write it, turn, change state, step.
    void move() {
        const Triple& t = table[std::size_t(ant.state)][std::size_t(colour(ant.x, ant.y))];
        cells[key(ant.x, ant.y)] = t.write;
        const int quarterTurns = t.turn == 2 ? 1 : t.turn == 4 ? 2 : t.turn == 8 ? 3 : 0;
        ant.heading = (ant.heading + quarterTurns) % 4;
        ant.state = t.next;
        ant.x += ant.heading == 1 ? 1 : ant.heading == 3 ? -1 : 0;
        ant.y += ant.heading == 2 ? 1 : ant.heading == 0 ? -1 : 0;
        path.push_back(ant);
    }
    void run(std::int64_t moves) {
        for (std::int64_t i = 0; i < moves; ++i) move();
    }

    // The path's relation: the position period moves after move m is the position at m plus the drift.
    bool relationAt(std::int64_t m, std::int64_t period, std::int64_t dx, std::int64_t dy) const {
        const Ant& a = path[std::size_t(m)];
        const Ant& b = path[std::size_t(m + period)];
        return b.x - a.x == dx && b.y - a.y == dy;
    }
};

}  // namespace virn::testing
