// Ant-steps per second of the bare ant step, and the time of one cleanser pass, on 800 x 600.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/ant_step.h"
#include "core/cleanser.h"
#include "core/rule_set.h"
#include "screen/headless_platform.h"
#include "screen/screen_setup.h"

namespace virn {
namespace {

// A run on the 800 x 600 field with no delay: the ants spread over the arena like placed ones.
struct BenchRun {
    std::unique_ptr<ProgramState> statePtr = std::make_unique<ProgramState>();
    ProgramState& state = *statePtr;
    Screen screen;
    HeadlessPlatform platform{screen};

    BenchRun(const char* rules, int ants) {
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
    }
};

void antSteps(benchmark::State& bench, const char* rules, int ants) {
    BenchRun run(rules, ants);
    for (auto _ : bench) antStep(run.state, run.screen, run.platform);
    bench.SetItemsProcessed(std::int64_t(bench.iterations()) * ants);
}

void BM_AntStep_RL_1Ant(benchmark::State& bench) { antSteps(bench, "RL", 1); }
void BM_AntStep_RL_200Ants(benchmark::State& bench) { antSteps(bench, "RL", 200); }
void BM_AntStep_16Letters_200Ants(benchmark::State& bench) { antSteps(bench, "LRRRRRLLRRRLRLLR", 200); }
BENCHMARK(BM_AntStep_RL_1Ant);
BENCHMARK(BM_AntStep_RL_200Ants);
BENCHMARK(BM_AntStep_16Letters_200Ants);

void BM_CleanserPass_800x600(benchmark::State& bench) {
    BenchRun run("RL", 1);
    run.screen.fillBox(6, 36, 793, 593, 15);
    for (auto _ : bench) {
        cleanserPass(run.state, run.screen);
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(std::int64_t(bench.iterations()) * 788 * 558);  // cells per second
}
BENCHMARK(BM_CleanserPass_800x600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace virn
