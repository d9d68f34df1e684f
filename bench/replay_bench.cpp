// Benchmarks of the history: a fast replay and each form of the loop of many ants against the
// plain loop on the same history in the same run, and parsing a full history file (2000 entries
// of 200 ants).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/bench_field.h"
#include "bench/plain_loop.h"
#include "bench/same_run.h"
#include "engine/ant_step_forms.h"
#include "engine/rule_set.h"
#include "formats/history_file.h"
#include "formats/replay.h"
#include "platform/headless_platform.h"
#include "engine/screen_setup.h"

namespace virn {
namespace {

constexpr std::int64_t replayIterations = 200000;

// One entry of `ants` ants spread over the arena, rule LLRR.
void recordEntry(ProgramState& s, int ants) {
    s.historyCount = 1;
    s.historyLog.entries[1] = HistoryEntry{"LLRR", ants, 0, replayIterations};
    for (int i = 1; i <= ants; ++i) s.historyLog.antStart(1, i) = AntStart{100 + (i * 37) % 600, 100 + (i * 53) % 400, i % 4};
}

// A fresh field with the entry's ants on their start cells, as the replay begins it.
Ant* freshStart(BenchField& b, int ants) {
    b.screen.clear();
    Ant* all = b.state.antTable.ants.data();
    for (int i = 1; i <= ants; ++i) {
        const AntStart& a = b.state.historyLog.antStart(1, i);
        all[i] = Ant{a.x, a.y, a.heading};
    }
    return all;
}

// A fast replay, as virn-render makes it, against the plain loop on the same history.
void BM_FastReplay(benchmark::State& st) {
    BenchField b, plain;
    const int ants = int(st.range(0));
    recordEntry(b.state, ants);
    recordEntry(plain.state, ants);
    const auto rule = std::make_unique<PlainRules>("LLRR", 0);
    SameRun run;
    for (auto _ : st) {
        Ant* all = freshStart(plain, ants);
        run.round(
            st,
            [&] {
                if (ants == 1) plainLoop(plain.screen.pixels(), 800, plain.state.arena, *rule, all[1], replayIterations);
                else plainLoop(plain.screen.pixels(), 800, plain.state.arena, *rule, all, ants, replayIterations);
            },
            [&] {
                b.state.fastReplay = 1;
                replayWholeHistory(b.state, b.screen, b.platform);
            });
        benchmark::DoNotOptimize(b.screen.pixels());
    }
    run.report(st, double(replayIterations) * ants);
}
BENCHMARK(BM_FastReplay)->Arg(1)->Arg(10)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

enum class Form { branching, lookup, marked };

// The same history by each form of the loop of many ants alone.
void formReplay(benchmark::State& st, Form form) {
    BenchField b, plain;
    const int ants = int(st.range(0));
    recordEntry(b.state, ants);
    recordEntry(plain.state, ants);
    splitRuleSet(b.state, "LLRR");
    b.state.antCount = ants;
    const auto rule = std::make_unique<PlainRules>("LLRR", 0);
    auto planned = std::make_unique<StepPlan>();
    StepPlan& plan = *planned;
    makeStepPlan(plan, b.state, b.screen);
    SameRun run;
    for (auto _ : st) {
        freshStart(b, ants);
        Ant* all = freshStart(plain, ants);
        int hit = 0;
        run.round(
            st, [&] { plainLoop(plain.screen.pixels(), 800, plain.state.arena, *rule, all, ants, replayIterations); },
            [&] {
                if (form == Form::branching) antstep::manyAntsBranching(plan, b.screen, replayIterations, false, hit);
                if (form == Form::lookup) antstep::manyAntsLookup(plan, b.screen, replayIterations, false, hit);
                if (form == Form::marked) {
                    const BorderGuard marked(plan);
                    antstep::manyAntsMarked(plan, replayIterations, false, hit);
                }
            });
        benchmark::DoNotOptimize(b.screen.pixels());
    }
    run.report(st, double(replayIterations) * ants);
}
BENCHMARK_CAPTURE(formReplay, Branching, Form::branching)->Arg(10)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formReplay, Lookup, Form::lookup)->Arg(10)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formReplay, Marked, Form::marked)->Arg(10)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bytes of a full history file: 2000 entries of 200 ants, as the writer saves them.
const std::string& fullHistoryFile() {
    static const std::string bytes = [] {
        BenchField b;
        ProgramState& s = b.state;
        s.historyCount = maxHistoryEntries;
        for (int k = 1; k <= maxHistoryEntries; ++k) {
            s.historyLog.entries[std::size_t(k)] = HistoryEntry{"LRRL:FFLR:BRL", maxAnts, k % 15, 1000000 + k};
            for (int i = 1; i <= maxAnts; ++i) s.historyLog.antStart(k, i) = AntStart{6 + i * 3, 36 + k % 500, i % 4};
        }
        std::string path = "/tmp/virn_bench_full_" + std::to_string(::getpid()) + ".vrn";
        SaveFile file;
        std::string read;
        if (file.open(path)) {
            writeHistoryFile(s, file);
            if (file.commit()) readWholeFile(path, read);
        }
        std::remove(path.c_str());
        return read;
    }();
    return bytes;
}

void BM_ParseFullHistoryFile(benchmark::State& st) {
    BenchField b;
    const std::string& bytes = fullHistoryFile();
    for (auto _ : st) {
        const char* message = readHistoryFile(b.state, bytes);
        if (message != nullptr) st.SkipWithError(message);
        benchmark::DoNotOptimize(b.state.historyCount);
    }
    st.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_ParseFullHistoryFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace virn
