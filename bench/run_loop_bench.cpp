// The run loop at stepDelay 0 on the headless platform against the plain loop on a field alike,
// in the same run: each round runs the loop for a fixed number of passes, then a key pauses it.
// The rounds are fixed in number so that both meet the same pictures.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_field.h"
#include "bench/plain_loop.h"
#include "bench/same_run.h"
#include "engine/run_loop.h"

namespace virn {

namespace {

void runLoopSteps(benchmark::State& bench, const char* rules, int ants, long passesPerRound) {
    BenchField field(rules, ants), plain(rules, ants);
    const auto rule = std::make_unique<PlainRules>(rules, 0);
    ProgramState& state = field.state;
    HeadlessPlatform& platform = field.platform;
    Ant* all = plain.state.antTable.ants.data();
    SameRun run;
    for (auto _ : bench) {
        platform.waitPolls(passesPerRound - 1).key('x');
        run.round(
            bench,
            [&] {
                if (ants == 1) plainLoop(plain.screen.pixels(), 800, plain.state.arena, *rule, all[1], passesPerRound);
                else plainLoop(plain.screen.pixels(), 800, plain.state.arena, *rule, all, ants, passesPerRound);
            },
            [&] { benchmark::DoNotOptimize(runLoop(state, field.screen, platform)); });
    }
    run.report(bench, double(passesPerRound) * ants);
}

constexpr const char* sixteenLetters = "LRRRRRLLRRRLRLLR";

BENCHMARK_CAPTURE(runLoopSteps, RL_1Ant, "RL", 1, 1000000)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runLoopSteps, RL_10Ants, "RL", 10, 100000)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runLoopSteps, RL_200Ants, "RL", 200, 5000)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runLoopSteps, 16Letters_200Ants, sixteenLetters, 200, 5000)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace virn
