// The ant step as the rules say it, written plainly from their meaning, for comparing with the
// engine's tables and loops pixel for pixel and ant for ant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/program_state.h"
#include "platform/screen.h"

namespace virn {

// One ant after another on a copy of the field.
struct ReferenceStep {
    int width, height;
    Arena a;
    int shift;
    std::vector<std::string> rules;  // from index 0
    std::vector<std::uint8_t> pixels;
    std::vector<Ant> ants;  // slots 1..n

    int colour(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;  // outside the screen: empty
        return pixels[std::size_t(y) * width + x];
    }
    // One iteration; returns the wall hit flag.
    int pass() {
        int wallHit = 0;
        for (std::size_t i = 1; i < ants.size(); ++i) {
            Ant& ant = ants[i];
            const std::string& rule = rules[(i - 1) % rules.size()];
            const int states = int(rule.size());
            int c = colour(ant.x, ant.y);
            if (c > 0) {
                c -= shift;
                if (c < 1) c = 15;
            }
            if (c >= states) c = 0;
            const char m = rule[std::size_t(c)];
            c = c + 1 >= states ? 0 : c + 1;
            if (c > 0) {
                c += shift;
                if (c > 15) c = 1;
            }
            if (ant.x >= 0 && ant.y >= 0 && ant.x < width && ant.y < height)
                pixels[std::size_t(ant.y) * width + ant.x] = std::uint8_t(c);
            if (m == 'L') ant.heading = ant.heading == 0 ? 3 : ant.heading - 1;
            if (m == 'R') ant.heading = ant.heading == 3 ? 0 : ant.heading + 1;
            if (m == 'B') ant.heading = ant.heading + 2 > 3 ? ant.heading - 2 : ant.heading + 2;
            switch (ant.heading) {
                case 0: if (--ant.y < a.top + 1) ant.y = a.bottom - 1, wallHit = 1; break;
                case 1: if (++ant.x > a.right - 1) ant.x = a.left + 1, wallHit = 1; break;
                case 2: if (++ant.y > a.bottom - 1) ant.y = a.top + 1, wallHit = 1; break;
                default: if (--ant.x < a.left + 1) ant.x = a.right - 1, wallHit = 1; break;
            }
        }
        return wallHit;
    }
};

// The reference for the run that the state and the screen hold now.
inline ReferenceStep referenceOf(const ProgramState& st, const Screen& screen) {
    ReferenceStep ref{screen.width(), screen.height(), st.arena, st.colourShift, {}, {}, {}};
    for (int r = 1; r <= st.ruleTable.ruleCount; ++r) ref.rules.push_back(st.ruleTable.rules[std::size_t(r)]);
    ref.pixels.assign(screen.pixels(), screen.pixels() + std::size_t(screen.width()) * screen.height());
    ref.ants.assign(st.antTable.ants.begin(), st.antTable.ants.begin() + st.antCount + 1);
    return ref;
}

}  // namespace virn
