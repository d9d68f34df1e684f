// The one-ant run loop with the highway watch on against the same loop with it off, in the same
// run on fields alike: vs_unwatched is the watched loop's time over the unwatched one's.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_field.h"
#include "bench/same_run.h"
#include "engine/ant_step.h"
#include "engine/highway_watch.h"
#include "engine/run_loop.h"

namespace virn {

namespace {

// Each round steps passesPerRound passes in tight loops of `chunk` passes between polls, as the
// window's frame deadlines cut them, so that the checks fall as their spacing asks.
void watchedRunLoop(benchmark::State& bench, const char* rules, long passesPerRound, long chunk) {
    BenchField watched(rules, 1), unwatched(rules, 1);
    unwatched.state.highwayNote.watching = false;
    SameRun run;
    for (auto _ : bench) {
        for (BenchField* field : {&watched, &unwatched}) {
            for (long left = passesPerRound - 1; left > 0; left -= chunk) field->platform.waitPolls(std::min(left, chunk));
            field->platform.key('x');
        }
        run.round(
            bench, [&] { benchmark::DoNotOptimize(runLoop(unwatched.state, unwatched.screen, unwatched.platform)); },
            [&] { benchmark::DoNotOptimize(runLoop(watched.state, watched.screen, watched.platform)); });
    }
    run.report(bench, double(passesPerRound), "vs_unwatched");
}

// RL builds its highway and then meets its trail across the wall; LLRR grows without one; the
// 16-letter rule is chaos. Chunks of 100000 passes are about a frame's share at full speed.
BENCHMARK_CAPTURE(watchedRunLoop, RL, "RL", 10000000, 100000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(watchedRunLoop, LLRR, "LLRR", 10000000, 100000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(watchedRunLoop, 16Letters, "LRRRRRLLRRRLRLLR", 10000000, 100000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(watchedRunLoop, RL_OneChunk, "RL", 10000000, 10000000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace virn

namespace virn {
namespace {

// What the loop's entry costs (the buffers and the detector's tables) and what one check costs,
// on a field in chaos after a million moves.
void watchEntryAndCheck(benchmark::State& bench, bool entryOnly) {
    BenchField field("LRRRRRLLRRRLRLLR", 1);
    StepPlan plan;
    makeStepPlan(plan, field.state, field.screen);
    int wallHit = 0;
    field.state.runIterations = stepPasses(plan, field.screen, 1000000, false, wallHit);
    HighwayWatch kept(field.state, plan, field.screen);
    for (auto _ : bench) {
        if (entryOnly) {
            HighwayWatch watch(field.state, plan, field.screen);
            benchmark::DoNotOptimize(watch.active());
        } else {
            benchmark::DoNotOptimize(kept.check());
        }
    }
}

BENCHMARK_CAPTURE(watchEntryAndCheck, Entry, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(watchEntryAndCheck, Check, false)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace virn
