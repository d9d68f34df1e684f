// Ant-steps per second of the run loop at stepDelay 0 on the headless platform, to compare with
// the bare ant step: each round runs the loop for a fixed number of passes, then a key pauses it.
#include <benchmark/benchmark.h>

#include "bench/bench_field.h"
#include "core/run_loop.h"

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
