// Ant-steps per second of the run loop at stepDelay 0 on the headless platform against the plain
// loop on the same field: each round runs the loop for a fixed number of passes, then a key
// pauses it. The rounds are fixed in number so that both meet the same pictures.
#include <benchmark/benchmark.h>

#include "bench/bench_field.h"
#include "bench/plain_loop.h"
#include "engine/run_loop.h"

namespace virn {
namespace {

void runLoopSteps(benchmark::State& bench, const char* rules, int ants, long passesPerRound) {
    BenchField field(rules, ants);
    ProgramState& state = field.state;
    HeadlessPlatform& platform = field.platform;
    std::int64_t passes = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        platform.waitPolls(passesPerRound - 1).key('x');
        const std::int64_t before = state.runIterations;
        bench.ResumeTiming();
        benchmark::DoNotOptimize(runLoop(state, field.screen, platform));
        passes += state.runIterations - before;
    }
    bench.SetItemsProcessed(passes * ants);
}

void plainSteps(benchmark::State& bench, const char* rules, int ants, long passesPerRound) {
    BenchField field(rules, ants);
    const PlainRule rule(rules);
    Ant* all = field.state.antTable.ants.data();
    for (auto _ : bench) {
        if (ants == 1) plainLoop(field.screen.pixels(), field.screen.width(), field.state.arena, rule, all[1], passesPerRound);
        else plainLoop(field.screen.pixels(), field.screen.width(), field.state.arena, rule, all, ants, passesPerRound);
    }
    bench.SetItemsProcessed(std::int64_t(bench.iterations()) * passesPerRound * ants);
}

constexpr const char* sixteenLetters = "LRRRRRLLRRRLRLLR";

BENCHMARK_CAPTURE(runLoopSteps, RL_1Ant, "RL", 1, 1000000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainSteps, RL_1Ant, "RL", 1, 1000000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runLoopSteps, RL_200Ants, "RL", 200, 5000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainSteps, RL_200Ants, "RL", 200, 5000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runLoopSteps, 16Letters_200Ants, sixteenLetters, 200, 5000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainSteps, 16Letters_200Ants, sixteenLetters, 200, 5000)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace virn
