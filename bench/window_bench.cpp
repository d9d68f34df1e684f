// The window against the headless platform: a fast replay as after loading a history, and the run
// loop at stepDelay 0, each in the SDL window and headless (as virn-render replays). Needs a
// display (Xvfb will do); without one the window benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

void fastReplay(benchmark::State& bench, bool window, int ants, const char* rules) {
    Run run(window);
    if (!run.platform) return bench.SkipWithError(("no window: " + run.error).c_str());
    ProgramState& s = *run.state;
    recordHistory(s, ants, rules);
    for (auto _ : bench) {
        s.fastReplay = 1;
        startReplay(s, run.screen, *run.platform);
        // The window polls as after a load; headless it runs as virn-render does, without keys.
        runReplay(s, run.screen, *run.platform, window);
        finishReplay(s);
    }
    bench.SetItemsProcessed(std::int64_t(bench.iterations()) * s.historyLog.entries[1].iterations * ants);
}

// The run loop to a pause at an iteration, so that no key is needed to end it in the window.
void runLoop(benchmark::State& bench, bool window, int ants, const char* rules) {
    Run run(window);
    if (!run.platform) return bench.SkipWithError(("no window: " + run.error).c_str());
    ProgramState& s = *run.state;
    Context ctx{s, run.screen, *run.platform};
    recordHistory(s, ants, rules);
    s.ruleSetText = rules;
    splitRuleSet(s, rules);
    s.antCount = ants;
    s.stepDelay = 0;
    const std::int32_t passes = ants == 1 ? 100000000 : 500000;
    if (!window) static_cast<HeadlessPlatform&>(*run.platform).waitPolls(1L << 40);
    for (auto _ : bench) {
        s.iterations = 0;
        s.pauseAtIteration = passes;
        benchmark::DoNotOptimize(runLoopSection(ctx));
    }
    bench.SetItemsProcessed(std::int64_t(bench.iterations()) * passes * ants);
}

constexpr const char* sixteenLetters = "LRRRRRLLRRRLRLLR";

BENCHMARK_CAPTURE(fastReplay, Headless_RL_1Ant, false, 1, "RL")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(fastReplay, Window_RL_1Ant, true, 1, "RL")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(fastReplay, Headless_16Letters_200Ants, false, 200, sixteenLetters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(fastReplay, Window_16Letters_200Ants, true, 200, sixteenLetters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(runLoop, Headless_RL_1Ant, false, 1, "RL")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(runLoop, Window_RL_1Ant, true, 1, "RL")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(runLoop, Headless_16Letters_200Ants, false, 200, sixteenLetters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(runLoop, Window_16Letters_200Ants, true, 200, sixteenLetters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
