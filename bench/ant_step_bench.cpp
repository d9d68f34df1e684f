// Ant-steps per second of the bare ant step against the plain loop on the same field, the two
// forms of a single ant's loop in its chaotic and its highway phase, and one cleanser pass.
#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>
#include <vector>

#include "bench/bench_field.h"
#include "bench/plain_loop.h"
#include "engine/ant_step_forms.h"
#include "engine/cleanser.h"
#include "engine/rule_set.h"

namespace virn {
namespace {

constexpr const char* sixteenLetters = "LRRRRRLLRRRLRLLR";
constexpr const char* twelveLetters = "LLRRRLRLRLLR";

// The field of a run with its plan, made once.
struct PlannedField : BenchField {
    std::unique_ptr<StepPlan> plan = std::make_unique<StepPlan>();
    PlannedField(const char* rules, int ants) : BenchField(rules, ants) { makeStepPlan(*plan, state, screen); }
    Ant* ants() { return state.antTable.ants.data(); }
};

enum class Form { plain, step, branching, lookedUp };

// `steps` iterations of one or many ants by the chosen form.
void advance(PlannedField& f, const PlainRule& rule, Form form, long steps) {
    int hit = 0;
    const int count = f.state.antCount;
    switch (form) {
        case Form::plain:
            if (count == 1) plainLoop(f.screen.pixels(), f.screen.width(), f.state.arena, rule, f.ants()[1], steps);
            else plainLoop(f.screen.pixels(), f.screen.width(), f.state.arena, rule, f.ants(), count, steps);
            break;
        case Form::step: stepPasses(*f.plan, f.screen, steps, false, hit); break;
        case Form::branching: antstep::singleAntBranching(*f.plan, steps, false, hit); break;
        case Form::lookedUp: { const BorderGuard marked(*f.plan); antstep::singleAntPointer(*f.plan, steps, false, hit); } break;
    }
    benchmark::DoNotOptimize(hit);
}

// A long run on one field: 100 rounds of `steps` iterations each, the same for every form, so
// that each meets the same pictures.
void longRun(benchmark::State& bench, const char* rules, int ants, long steps, Form form) {
    PlannedField f(rules, ants);
    const PlainRule rule(rules);
    for (auto _ : bench) advance(f, rule, form, steps);
    bench.SetItemsProcessed(std::int64_t(bench.iterations()) * steps * ants);
}

// One ant in one phase of its life, restored before each round of `steps` steps: the highway as
// it stands `from` steps after an empty field, or chaos (from 0) on a field of random states,
// too long a walk for the processor to learn its turns from round to round.
void phase(benchmark::State& bench, const char* rules, long from, long steps, Form form) {
    PlannedField f(rules, 1);
    const PlainRule rule(rules);
    if (from == 0) {
        const Arena& a = f.state.arena;
        const int states = int(std::string_view(rules).size());
        for (int y = a.top + 1; y < a.bottom; ++y)
            for (int x = a.left + 1; x < a.right; ++x)
                f.screen.setPixel(x, y, int(randomNumber(f.state) * states) % states);
    }
    advance(f, rule, Form::plain, from);
    const std::vector<std::uint8_t> field(f.screen.pixels(), f.screen.pixels() + 800 * 600);
    const Ant start = f.ants()[1];
    for (auto _ : bench) {
        bench.PauseTiming();
        std::copy(field.begin(), field.end(), f.screen.pixels());
        f.ants()[1] = start;
        bench.ResumeTiming();
        advance(f, rule, form, steps);
    }
    bench.SetItemsProcessed(std::int64_t(bench.iterations()) * steps);
}

// 1 ant for 100 M iterations; 200 ants for 500 k.
BENCHMARK_CAPTURE(longRun, Plain_RL_1Ant, "RL", 1, 1000000, Form::plain)->Iterations(100);
BENCHMARK_CAPTURE(longRun, Step_RL_1Ant, "RL", 1, 1000000, Form::step)->Iterations(100);
BENCHMARK_CAPTURE(longRun, Branching_RL_1Ant, "RL", 1, 1000000, Form::branching)->Iterations(100);
BENCHMARK_CAPTURE(longRun, Plain_12Letters_1Ant, twelveLetters, 1, 1000000, Form::plain)->Iterations(100);
BENCHMARK_CAPTURE(longRun, Step_12Letters_1Ant, twelveLetters, 1, 1000000, Form::step)->Iterations(100);
BENCHMARK_CAPTURE(longRun, Branching_12Letters_1Ant, twelveLetters, 1, 1000000, Form::branching)->Iterations(100);
BENCHMARK_CAPTURE(longRun, Plain_RL_200Ants, "RL", 200, 5000, Form::plain)->Iterations(100);
BENCHMARK_CAPTURE(longRun, Step_RL_200Ants, "RL", 200, 5000, Form::step)->Iterations(100);
BENCHMARK_CAPTURE(longRun, Plain_16Letters_200Ants, sixteenLetters, 200, 5000, Form::plain)->Iterations(100);
BENCHMARK_CAPTURE(longRun, Step_16Letters_200Ants, sixteenLetters, 200, 5000, Form::step)->Iterations(100);

// The RL ant builds its highway after about ten thousand steps, the 12-letter rule a wide one
// after about 28 thousand, until it meets the wall.
BENCHMARK_CAPTURE(phase, Chaotic_Plain_RL, "RL", 0, 200000, Form::plain);
BENCHMARK_CAPTURE(phase, Chaotic_Branching_RL, "RL", 0, 200000, Form::branching);
BENCHMARK_CAPTURE(phase, Chaotic_LookedUp_RL, "RL", 0, 200000, Form::lookedUp);
BENCHMARK_CAPTURE(phase, Chaotic_Step_RL, "RL", 0, 200000, Form::step);
BENCHMARK_CAPTURE(phase, Highway_Plain_RL, "RL", 11000, 10000, Form::plain);
BENCHMARK_CAPTURE(phase, Highway_Branching_RL, "RL", 11000, 10000, Form::branching);
BENCHMARK_CAPTURE(phase, Highway_LookedUp_RL, "RL", 11000, 10000, Form::lookedUp);
BENCHMARK_CAPTURE(phase, Highway_Step_RL, "RL", 11000, 10000, Form::step);
BENCHMARK_CAPTURE(phase, Chaotic_Plain_12Letters, twelveLetters, 0, 200000, Form::plain);
BENCHMARK_CAPTURE(phase, Chaotic_Branching_12Letters, twelveLetters, 0, 200000, Form::branching);
BENCHMARK_CAPTURE(phase, Chaotic_LookedUp_12Letters, twelveLetters, 0, 200000, Form::lookedUp);
BENCHMARK_CAPTURE(phase, Chaotic_Step_12Letters, twelveLetters, 0, 200000, Form::step);
BENCHMARK_CAPTURE(phase, Highway_Plain_12Letters, twelveLetters, 32000, 36000, Form::plain);
BENCHMARK_CAPTURE(phase, Highway_Branching_12Letters, twelveLetters, 32000, 36000, Form::branching);
BENCHMARK_CAPTURE(phase, Highway_LookedUp_12Letters, twelveLetters, 32000, 36000, Form::lookedUp);
BENCHMARK_CAPTURE(phase, Highway_Step_12Letters, twelveLetters, 32000, 36000, Form::step);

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
