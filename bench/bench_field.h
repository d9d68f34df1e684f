// The 800 x 600 field the benchmarks run on: state, screen, headless platform and context, with
// the ants of a run spread over the arena like placed ones.
#pragma once

#include "engine/rule_set.h"
#include "tests/support/session.h"

namespace virn {

// The scripted session of the tests, with the arena border drawn.
struct BenchField : testing::Session {
    BenchField() { drawArenaBorder(state, screen); }

    // A run of `ants` ants with no delay: one ant at the centre, more at random places.
    BenchField(const char* rules, int ants) : BenchField() {
        state.ruleSetText = rules;
        splitRuleSet(state, rules);
        state.antCount = ants;
        state.stepDelay = 0;
        seedRandom(state, 42);
        const Arena& a = state.arena;
        for (int i = 1; i <= ants; ++i) {
            Ant& ant = state.antTable.ants[std::size_t(i)];
            ant.x = ants == 1 ? a.centreX : int(randomNumber(state) * (a.right - a.left - 4)) + a.left + 2;
            ant.y = ants == 1 ? a.centreY : int(randomNumber(state) * (a.bottom - a.top - 4)) + a.top + 2;
            ant.heading = int(randomNumber(state) * 4);
        }
    }
};

}  // namespace virn
