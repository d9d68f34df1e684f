// Ant-steps per second of the bare ant step, and the time of one cleanser pass, on 800 x 600.
#include <benchmark/benchmark.h>

#include "bench/bench_field.h"
#include "core/ant_step.h"
#include "core/cleanser.h"

namespace virn {
namespace {

void antSteps(benchmark::State& bench, const char* rules, int ants) {
    BenchField run(rules, ants);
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
    BenchField run("RL", 1);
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
