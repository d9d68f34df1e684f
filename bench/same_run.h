// Every speed figure of the benchmarks is a ratio in the same run: a benchmark times a form of
// the step and its yardstick in turn, round after round, on fields that start alike. Its time is
// the form's; the counter vs_plain is the form's total time over the plain loop's (below 1: the
// form is faster).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace virn {

struct SameRun {
    double formSeconds = 0, plainSeconds = 0;

    template <class Work>
    static double timed(Work work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // One round: the plain loop, then the form, whose time is the round's.
    template <class Plain, class Form>
    void round(benchmark::State& bench, Plain plain, Form form) {
        plainSeconds += timed(plain);
        const double seconds = timed(form);
        formSeconds += seconds;
        bench.SetIterationTime(seconds);
    }
    void report(benchmark::State& bench, double antStepsPerRound, const char* counter = "vs_plain") const {
        bench.counters[counter] = plainSeconds > 0 ? formSeconds / plainSeconds : 0;
        bench.SetItemsProcessed(std::int64_t(double(bench.iterations()) * antStepsPerRound));
    }
};

}  // namespace virn
