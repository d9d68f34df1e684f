// The bare ant step against the plain loop in the same run: each form of the loop on long runs of
// one ant, ten and two hundred, with one rule, sixteen letters and a shift, and several rules; in
// calls as short as a cleanser or a pause makes them; watching the walls; one ant's forms in its
// chaotic and its highway phase apart; and one cleanser pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "bench/bench_field.h"
#include "bench/plain_loop.h"
#include "bench/same_run.h"
#include "engine/ant_step_forms.h"
#include "engine/cleanser.h"
#include "engine/rule_set.h"

namespace virn {
namespace {

constexpr const char* sixteenLetters = "LRRRRRLLRRRLRLLR";
constexpr const char* twelveLetters = "LLRRRLRLRLLR";
constexpr const char* threeRules = "LR:LLRR:RRLLLRLLLRRR";

// The field of a run with its plan, made once.
struct PlannedField : BenchField {
    std::unique_ptr<StepPlan> plan = std::make_unique<StepPlan>();
    PlannedField(const char* rules, int ants, int shift) : BenchField(rules, ants) {
        state.colourShift = shift;
        makeStepPlan(*plan, state, screen);
    }
    Ant* ants() { return state.antTable.ants.data(); }
};

// The form's field and the plain loop's, alike at the start; they must stay alike.
struct Twin {
    PlannedField form;
    BenchField plain;
    std::unique_ptr<PlainRules> rules;
    int ants;
    Twin(const char* ruleSet, int antCount, int shift)
        : form(ruleSet, antCount, shift), plain(ruleSet, antCount),
          rules(std::make_unique<PlainRules>(ruleSet, shift)), ants(antCount) {}

    void plainSteps(long passes) {
        Ant* all = plain.state.antTable.ants.data();
        if (ants == 1) plainLoop(plain.screen.pixels(), plain.screen.width(), plain.state.arena, *rules, all[1], passes);
        else plainLoop(plain.screen.pixels(), plain.screen.width(), plain.state.arena, *rules, all, ants, passes);
    }
    bool alike() const {
        const std::uint8_t* a = form.screen.pixels();
        const auto& fa = form.state.antTable.ants;
        const auto& pa = plain.state.antTable.ants;
        for (int i = 1; i <= ants; ++i)
            if (fa[i].x != pa[i].x || fa[i].y != pa[i].y || fa[i].heading != pa[i].heading) return false;
        return std::equal(a, a + 800 * 600, plain.screen.pixels());
    }
};

enum class Form { step, branching, pointer, lookup, marked, leaf };

// `passes` iterations by the chosen form, in calls of at most `callPasses` (0: one call); with
// stopAtWall the calls also end at each wall hit, as while the run watches for one.
void advance(PlannedField& f, Form form, long passes, long callPasses, bool stopAtWall) {
    const StepPlan& plan = *f.plan;
    // The marked forms alone keep the border marked for the whole round.
    std::optional<BorderGuard> marked;
    if (form == Form::pointer || form == Form::marked || form == Form::leaf) marked.emplace(plan);
    long done = 0;
    while (done < passes) {
        const long n = callPasses > 0 ? std::min(callPasses, passes - done) : passes - done;
        int hit = 0;
        switch (form) {
            case Form::step: done += stepPasses(plan, f.screen, n, stopAtWall, hit); break;
            case Form::branching:
                done += plan.antCount == 1 ? antstep::singleAntBranching(plan, n, stopAtWall, hit)
                                           : antstep::manyAntsBranching(plan, f.screen, n, stopAtWall, hit);
                break;
            case Form::lookup: done += antstep::manyAntsLookup(plan, f.screen, n, stopAtWall, hit); break;
            case Form::pointer:
            case Form::marked:
                done += plan.antCount == 1 ? antstep::singleAntPointer(plan, n, stopAtWall, hit)
                                           : antstep::manyAntsMarked(plan, n, stopAtWall, hit);
                break;
            case Form::leaf: done += antstep::manyAntsLeaf(plan, n, stopAtWall, hit); break;
        }
        benchmark::DoNotOptimize(hit);
    }
}

// A long run: 100 rounds of `passes` iterations each, for the form and the plain loop alike.
void longRun(benchmark::State& bench, const char* rules, int ants, int shift, long passes, Form form,
             long callPasses, bool stopAtWall) {
    Twin twin(rules, ants, shift);
    SameRun run;
    for (auto _ : bench)
        run.round(bench, [&] { twin.plainSteps(passes); }, [&] { advance(twin.form, form, passes, callPasses, stopAtWall); });
    if (!twin.alike()) bench.SkipWithError("the form's picture differs from the plain loop's");
    run.report(bench, double(passes) * ants);
}

#define VIRN_LONG_RUN(name, rules, ants, shift, passes, form, calls, watch)                                    \
    BENCHMARK_CAPTURE(longRun, name, rules, ants, shift, passes, form, calls, watch)                           \
        ->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond)

// 1 ant for 100 M iterations, 10 ants for 10 M, 200 ants for 500 k.
VIRN_LONG_RUN(Step_RL_1Ant, "RL", 1, 0, 1000000, Form::step, 0, false);
VIRN_LONG_RUN(Branching_RL_1Ant, "RL", 1, 0, 1000000, Form::branching, 0, false);
VIRN_LONG_RUN(Pointer_RL_1Ant, "RL", 1, 0, 1000000, Form::pointer, 0, false);
VIRN_LONG_RUN(Step_12Letters_1Ant, twelveLetters, 1, 0, 1000000, Form::step, 0, false);
VIRN_LONG_RUN(Step_RL_10Ants, "RL", 10, 0, 100000, Form::step, 0, false);
VIRN_LONG_RUN(Branching_RL_10Ants, "RL", 10, 0, 100000, Form::branching, 0, false);
VIRN_LONG_RUN(Step_RL_200Ants, "RL", 200, 0, 5000, Form::step, 0, false);
VIRN_LONG_RUN(Lookup_RL_200Ants, "RL", 200, 0, 5000, Form::lookup, 0, false);
VIRN_LONG_RUN(Branching_RL_200Ants, "RL", 200, 0, 5000, Form::branching, 0, false);
VIRN_LONG_RUN(Marked_RL_200Ants, "RL", 200, 0, 5000, Form::marked, 0, false);
VIRN_LONG_RUN(Leaf_RL_200Ants, "RL", 200, 0, 5000, Form::leaf, 0, false);
VIRN_LONG_RUN(Step_16LettersShift3_200Ants, sixteenLetters, 200, 3, 5000, Form::step, 0, false);
VIRN_LONG_RUN(Step_3RulesShift2_200Ants, threeRules, 200, 2, 5000, Form::step, 0, false);
// Calls of 99 iterations, as a cleanser every 100 or a pause at an iteration cuts them; the marked
// forms watching for a wall hit, with the border marked for the whole round; and the step so,
// each wall hit ending a call and the next marking the border afresh (the run itself pauses at
// the first).
VIRN_LONG_RUN(Step_RL_200Ants_CallsOf99, "RL", 200, 0, 5000, Form::step, 99, false);
VIRN_LONG_RUN(Step_RL_10Ants_CallsOf99, "RL", 10, 0, 100000, Form::step, 99, false);
VIRN_LONG_RUN(Lookup_RL_10Ants_CallsOf99, "RL", 10, 0, 100000, Form::lookup, 99, false);
VIRN_LONG_RUN(Marked_RL_200Ants_StopAtWall, "RL", 200, 0, 5000, Form::marked, 0, true);
VIRN_LONG_RUN(Marked_RL_10Ants_StopAtWall, "RL", 10, 0, 100000, Form::marked, 0, true);
VIRN_LONG_RUN(Pointer_RL_1Ant_StopAtWall, "RL", 1, 0, 1000000, Form::pointer, 0, true);
VIRN_LONG_RUN(Step_RL_200Ants_StopAtWall, "RL", 200, 0, 5000, Form::step, 0, true);
VIRN_LONG_RUN(Step_RL_1Ant_StopAtWall, "RL", 1, 0, 1000000, Form::step, 0, true);

// One ant in one phase of its life, restored before each round of `steps` steps: the highway as
// it stands `from` steps after an empty field, or chaos (from 0) on a field of random states,
// too long a walk for the processor to learn its turns from round to round.
void phase(benchmark::State& bench, const char* rules, long from, long steps, Form form) {
    Twin twin(rules, 1, 0);
    PlannedField& f = twin.form;
    if (from == 0) {
        const Arena& a = f.state.arena;
        const int states = int(std::string_view(rules).size());
        for (int y = a.top + 1; y < a.bottom; ++y)
            for (int x = a.left + 1; x < a.right; ++x)
                f.screen.setPixel(x, y, int(randomNumber(f.state) * states) % states);
    }
    advance(f, Form::branching, from, 0, false);
    const std::vector<std::uint8_t> field(f.screen.pixels(), f.screen.pixels() + 800 * 600);
    const Ant start = f.ants()[1];
    SameRun run;
    for (auto _ : bench) {
        for (BenchField* b : {static_cast<BenchField*>(&twin.form), &twin.plain}) {
            std::copy(field.begin(), field.end(), b->screen.pixels());
            b->state.antTable.ants[1] = start;
        }
        run.round(bench, [&] { twin.plainSteps(steps); }, [&] { advance(f, form, steps, 0, false); });
    }
    if (!twin.alike()) bench.SkipWithError("the form's picture differs from the plain loop's");
    run.report(bench, double(steps));
}

#define VIRN_PHASE(name, rules, from, steps, form) \
    BENCHMARK_CAPTURE(phase, name, rules, from, steps, form)->UseManualTime()

// The RL ant builds its highway after about ten thousand steps, the 12-letter rule a wide one
// after about 28 thousand, until it meets the wall.
VIRN_PHASE(Chaotic_Branching_RL, "RL", 0, 200000, Form::branching);
VIRN_PHASE(Chaotic_Pointer_RL, "RL", 0, 200000, Form::pointer);
VIRN_PHASE(Chaotic_Step_RL, "RL", 0, 200000, Form::step);
VIRN_PHASE(Highway_Branching_RL, "RL", 11000, 10000, Form::branching);
VIRN_PHASE(Highway_Pointer_RL, "RL", 11000, 10000, Form::pointer);
VIRN_PHASE(Highway_Step_RL, "RL", 11000, 10000, Form::step);
VIRN_PHASE(Chaotic_Branching_12Letters, twelveLetters, 0, 200000, Form::branching);
VIRN_PHASE(Chaotic_Pointer_12Letters, twelveLetters, 0, 200000, Form::pointer);
VIRN_PHASE(Chaotic_Step_12Letters, twelveLetters, 0, 200000, Form::step);
VIRN_PHASE(Highway_Branching_12Letters, twelveLetters, 32000, 36000, Form::branching);
VIRN_PHASE(Highway_Pointer_12Letters, twelveLetters, 32000, 36000, Form::pointer);
VIRN_PHASE(Highway_Step_12Letters, twelveLetters, 32000, 36000, Form::step);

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
