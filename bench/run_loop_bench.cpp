// Ant-steps per second of the run loop at stepDelay 0 on the headless platform, to compare with
// the bare ant step: each round runs the loop for a fixed number of passes, then a key pauses it.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/context.h"
#include "core/rule_set.h"
#include "dialogue/sections.h"
#include "screen/headless_platform.h"
#include "screen/screen_setup.h"

namespace virn {
namespace {

void runLoopSteps(benchmark::State& bench, const char* rules, int ants, long passesPerRound) {
    auto statePtr = std::make_unique<ProgramState>();
    ProgramState& state = *statePtr;
    Screen screen;
    HeadlessPlatform platform{screen};
    Context ctx{state, screen, platform};
    initialiseProgramState(state);
    setUpScreen(state, platform, 19);
    drawArenaBorder(state, screen);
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
    std::int64_t passes = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        platform.waitPolls(passesPerRound - 1).key('x');
        const std::int64_t before = state.runIterations;
        bench.ResumeTiming();
        benchmark::DoNotOptimize(runLoopSection(ctx));
        passes += state.runIterations - before;
    }
    bench.SetItemsProcessed(passes * ants);
}

void BM_RunLoop_RL_1Ant(benchmark::State& bench) { runLoopSteps(bench, "RL", 1, 200000); }
void BM_RunLoop_RL_200Ants(benchmark::State& bench) { runLoopSteps(bench, "RL", 200, 2000); }
void BM_RunLoop_16Letters_200Ants(benchmark::State& bench) {
    runLoopSteps(bench, "LRRRRRLLRRRLRLLR", 200, 2000);
}
BENCHMARK(BM_RunLoop_RL_1Ant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoop_RL_200Ants)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoop_16Letters_200Ants)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace virn
