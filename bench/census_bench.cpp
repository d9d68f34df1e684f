// Moves per second of the census of one rule (the unbounded field with the highway detector
// running) against the plainest loop over one flat byte array big enough for the run, in the same
// process and the same round, on ants that never settle; and a turmite's loop against a letter
// rule's on the same path.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/rule_census.h"
#include "engine/turmite.h"
#include "engine/unbounded_field.h"

namespace virn {
namespace {

constexpr std::int64_t censusMoves = 100'000'000;
// Rules whose whole field stays hot, run long enough for the examinations' larger windows and the
// pages' bookkeeping to show in the speed. Measured as whole processes against the census before
// cold pages, traps of any period and checkpoints (one core, the two taken in turn, median of 9):
// LLRR 1.07, RLR 1.01, LRRRRRLLR 0.98 to 1.01 of its moves a second at 1e9 moves; here they run
// 1.25 to 1.36 times as fast as the flat loop.
constexpr std::int64_t longCensusMoves = 1'000'000'000;

// One ant on a 32768 x 32768 byte array that the system zero-fills as it is first touched: a
// table by state for the turn and one for the next state, a branch on the heading, and a stop at
// the array's edge.
struct FlatField {
    static constexpr std::int64_t side = 32768;
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> cells{static_cast<std::uint8_t*>(std::calloc(side * side, 1))};

    std::int64_t run(std::string_view rule, std::int64_t moves) {
        std::uint8_t turn[16] = {}, next[16] = {};
        const int states = int(rule.size());
        for (int s = 0; s < states; ++s) {
            const char m = rule[std::size_t(s)];
            turn[s] = m == 'R' ? 1 : m == 'L' ? 3 : m == 'B' ? 2 : 0;
            next[s] = std::uint8_t((s + 1) % states);
        }
        std::uint8_t* const g = cells.get();
        std::int64_t x = side / 2, y = side / 2, t = 0;
        int h = 0;
        for (; t < moves; ++t) {
            std::uint8_t* c = g + y * side + x;
            const int s = *c;
            h = (h + turn[s]) & 3;
            *c = next[s];
            switch (h) {
                case 0: --y; break;
                case 1: ++x; break;
                case 2: ++y; break;
                default: --x; break;
            }
            if (std::uint64_t(x - 1) >= std::uint64_t(side - 2) || std::uint64_t(y - 1) >= std::uint64_t(side - 2)) break;
        }
        return t;
    }
};

double secondsOf(auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each round runs the census of the rule and then the flat loop, each on a fresh field; the
// counters give both speeds and their ratio over all rounds.
void censusAgainstFlat(benchmark::State& bench, const char* rule, std::int64_t censusMoves) {
    CensusLimits limits;
    limits.moves = censusMoves;
    double censusSeconds = 0, flatSeconds = 0;
    std::int64_t moves = 0, flatMoves = 0;
    for (auto _ : bench) {
        CensusResult result;
        censusSeconds += secondsOf([&] { result = censusRule(rule, limits); });
        moves += result.moves;
        bench.PauseTiming();
        FlatField flat;
        std::int64_t made = 0;
        flatSeconds += secondsOf([&] { made = flat.run(rule, censusMoves); });
        flatMoves += made;
        benchmark::DoNotOptimize(made);
        bench.ResumeTiming();
    }
    bench.SetItemsProcessed(moves);
    bench.counters["census_Mmoves_per_s"] = double(moves) / censusSeconds / 1e6;
    bench.counters["flat_Mmoves_per_s"] = double(flatMoves) / flatSeconds / 1e6;
    bench.counters["ratio"] = (double(moves) / censusSeconds) / (double(flatMoves) / flatSeconds);
}

BENCHMARK_CAPTURE(censusAgainstFlat, LLRR, "LLRR", censusMoves)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(censusAgainstFlat, RLR, "RLR", censusMoves)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(censusAgainstFlat, LRRRRRLLR, "LRRRRRLLR", censusMoves)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(censusAgainstFlat, RRLLLRLLLRRR, "RRLLLRLLLRRR", censusMoves)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(censusAgainstFlat, LLRR_1e9, "LLRR", longCensusMoves)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(censusAgainstFlat, RLR_1e9, "RLR", longCensusMoves)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(censusAgainstFlat, LRRRRRLLR_1e9, "LRRRRRLLR", longCensusMoves)->Iterations(1)->Unit(benchmark::kMillisecond);

// A rule decided early: the proof, and the second run that finds the onset.
void censusOfAHighway(benchmark::State& bench, const char* rule) {
    CensusLimits limits;
    limits.moves = censusMoves;
    for (auto _ : bench) benchmark::DoNotOptimize(censusRule(rule, limits));
}

BENCHMARK_CAPTURE(censusOfAHighway, RL, "RL")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(censusOfAHighway, LLRLRRLLLL, "LLRLRRLLLL")->Unit(benchmark::kMillisecond);

// The letter rule as a turmite of two internal states that moves on every colour as the rule does
// and changes its internal state at every move: the same path over the same cells, in the
// turmite's loop (a letter rule's own table would run in the letter rule's loop).
Turmite twinOf(std::string_view letters) {
    const Turmite one = letterTurmite(letters);
    Turmite twin = one;
    twin.states = 2;
    for (int q = 0; q < 2; ++q)
        for (int c = 0; c < one.colours; ++c) twin.at(q, c) = {one.at(0, c).write, one.at(0, c).turn, std::uint8_t(1 - q)};
    return twin;
}

// Each round steps the letter rule and then its twin for the same moves on fresh fields (no
// detector: the census would prove RL after 16384 moves); the counters give both speeds and the
// ratio of the turmite's to the letter rule's over all rounds.
void turmiteAgainstLetters(benchmark::State& bench, const char* rule, std::int64_t moves) {
    const std::size_t memory = std::size_t(2) << 30;
    double letterSeconds = 0, turmiteSeconds = 0;
    std::int64_t letterMoves = 0, turmiteMoves = 0;
    auto run = [moves](UnboundedField& field) {
        std::int64_t made = 0;
        while (made < moves && !field.outOfMemory()) made += field.move(std::min<std::int64_t>(moves - made, 1 << 22));
        return made;
    };
    for (auto _ : bench) {
        {
            UnboundedField letters(rule, memory);
            letterSeconds += secondsOf([&] { letterMoves += run(letters); });
            benchmark::DoNotOptimize(letters.position());
        }
        UnboundedField turmite(twinOf(rule), memory);
        turmiteSeconds += secondsOf([&] { turmiteMoves += run(turmite); });
        benchmark::DoNotOptimize(turmite.position());
    }
    bench.SetItemsProcessed(letterMoves + turmiteMoves);
    bench.counters["letters_Mmoves_per_s"] = double(letterMoves) / letterSeconds / 1e6;
    bench.counters["turmite_Mmoves_per_s"] = double(turmiteMoves) / turmiteSeconds / 1e6;
    bench.counters["ratio"] = (double(turmiteMoves) / turmiteSeconds) / (double(letterMoves) / letterSeconds);
}

BENCHMARK_CAPTURE(turmiteAgainstLetters, RL, "RL", 30'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(turmiteAgainstLetters, LLRR, "LLRR", 100'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(turmiteAgainstLetters, RLR, "RLR", 100'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(turmiteAgainstLetters, LRRRRRLLR, "LRRRRRLLR", 100'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace virn
