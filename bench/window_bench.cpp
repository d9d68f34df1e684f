// The window against the headless platform in the same run: a fast replay as after loading a
// history, and the run loop at stepDelay 0, each in the SDL window and headless (as virn-render
// replays). Needs a display (Xvfb will do); without one the window benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/same_run.h"
#include "engine/rule_set.h"
#include "engine/screen_setup.h"
#include "dialogue/sections.h"
#include "formats/replay.h"
#include "platform/headless_platform.h"
#include "platform/sdl/sdl_test_hooks.h"

namespace virn {
namespace {

// A history of one entry: one RL ant for 100 M iterations, or 200 ants of `rules` for 500 k.
void recordHistory(ProgramState& s, int ants, const char* rules) {
    s.historyCount = 1;
    s.historyLog.entries[1] = HistoryEntry{rules, ants, 0, ants == 1 ? 100000000 : 500000};
    for (int i = 1; i <= ants; ++i)
        s.historyLog.antStart(1, i) = ants == 1 ? AntStart{400, 315, 0} : AntStart{20 + (i * 37) % 760, 50 + (i * 53) % 530, i % 4};
}

struct Run {
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    Screen screen;
    std::unique_ptr<Platform> platform;
    std::string error;

    explicit Run(bool window) {
        initialiseProgramState(*state);
        if (window) platform = createSdlPlatform(screen, error);
        else platform = std::make_unique<HeadlessPlatform>(screen);
        if (platform && !setUpScreen(*state, *platform, 19)) platform.reset();
    }
};

// A fast replay as after loading a history, headless (as virn-render replays, without keys) and
// in the window (polling), in turn in the same run: vs_headless is the window's time over the
// headless one's.
void fastReplay(benchmark::State& bench, int ants, const char* rules) {
    Run headless(false), window(true);
    if (!window.platform) return bench.SkipWithError(("no window: " + window.error).c_str());
    for (Run* run : {&headless, &window}) recordHistory(*run->state, ants, rules);
    const auto replay = [](Run& run, bool keys) {
        ProgramState& s = *run.state;
        s.fastReplay = 1;
        startReplay(s, run.screen, *run.platform);
        runReplay(s, run.screen, *run.platform, keys);
        finishReplay(s);
    };
    SameRun same;
    for (auto _ : bench) same.round(bench, [&] { replay(headless, false); }, [&] { replay(window, true); });
    same.report(bench, double(headless.state->historyLog.entries[1].iterations) * ants, "vs_headless");
}

// The run loop to a pause at an iteration, so that no key is needed to end it in the window; the
// window against headless as above.
void runLoop(benchmark::State& bench, int ants, const char* rules) {
    Run headless(false), window(true);
    if (!window.platform) return bench.SkipWithError(("no window: " + window.error).c_str());
    const std::int32_t passes = ants == 1 ? 100000000 : 500000;
    for (Run* run : {&headless, &window}) {
        ProgramState& s = *run->state;
        recordHistory(s, ants, rules);
        s.ruleSetText = rules;
        splitRuleSet(s, rules);
        s.antCount = ants;
        s.stepDelay = 0;
    }
    static_cast<HeadlessPlatform&>(*headless.platform).waitPolls(1L << 40);
    const auto run = [&](Run& r) {
        Context ctx{*r.state, r.screen, *r.platform};
        r.state->iterations = 0;
        r.state->pauseAtIteration = passes;
        benchmark::DoNotOptimize(runLoopSection(ctx));
    };
    SameRun same;
    for (auto _ : bench) same.round(bench, [&] { run(headless); }, [&] { run(window); });
    same.report(bench, double(passes) * ants, "vs_headless");
}

constexpr const char* sixteenLetters = "LRRRRRLLRRRLRLLR";

BENCHMARK_CAPTURE(fastReplay, RL_1Ant, 1, "RL")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(fastReplay, RL_200Ants, 200, "RL")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(fastReplay, 16Letters_200Ants, 200, sixteenLetters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(runLoop, RL_1Ant, 1, "RL")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(runLoop, RL_200Ants, 200, "RL")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(runLoop, 16Letters_200Ants, 200, sixteenLetters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
}  // namespace virn

namespace virn {
namespace {

// One presentation of a picture in which `rows` rows changed since the last.
void present(benchmark::State& bench, int rows) {
    Run run(true);
    if (!run.platform) return bench.SkipWithError(("no window: " + run.error).c_str());
    std::uint8_t value = 0;
    for (auto _ : bench) {
        ++value;
        for (int r = 0; r < rows; ++r) run.screen.setPixel(400, 40 + r, value & 15);
        run.screen.touch();
        run.platform->present();
    }
}
BENCHMARK_CAPTURE(present, Rows_1, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(present, Rows_500, 500)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace virn

namespace virn {
namespace {

// The time from a key, pressed in the middle of an iteration of 200 ants at the slowest speed (an
// iteration of minutes), to the paused menu.
void keyAtSlowestSpeed(benchmark::State& bench) {
    Run run(true);
    if (!run.platform) return bench.SkipWithError(("no window: " + run.error).c_str());
    ProgramState& s = *run.state;
    Context ctx{s, run.screen, *run.platform};
    s.ruleSetText = "RL";
    splitRuleSet(s, "RL");
    s.antCount = maxAnts;
    for (int i = 1; i <= maxAnts; ++i) s.antTable.ants[std::size_t(i)] = Ant{100 + 3 * i, 200 + i, 0};
    double latency = 0;
    for (auto _ : bench) {
        s.stepDelay = maxStepDelay;
        constexpr int pressedAfter = 1500;  // milliseconds: during the second ant's wait
        const double start = run.platform->clock();
        sdltest::pushTextLater('x', pressedAfter);
        benchmark::DoNotOptimize(runLoopSection(ctx));
        latency = std::max(latency, run.platform->clock() - start - pressedAfter / 1000.0);
    }
    bench.counters["seconds_to_pause"] = latency;
}
BENCHMARK(keyAtSlowestSpeed)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace virn
