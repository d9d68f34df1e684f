// The census's progress bar's detail: each worker's running rule, and the longest of them.
#include "many_rules/census_progress.h"

#include <cmath>
#include <cstdio>

namespace virn::atlas {

// Turns looks at a running census into one line of text about the rule that has run longest. Each
// look compares the workers' states with what earlier looks kept per worker, notes the runs that
// are new, and picks the one first seen earliest. Its text is built from the run's moves, the
// speed since that first sight and the time left at that speed.
std::string shortCount(std::int64_t count) {
    char text[32];
    if (count < 10'000'000) {
        std::snprintf(text, sizeof text, "%lld", (long long)count);
        return text;
    }
    int exponent = int(std::floor(std::log10(double(count))));
    double mantissa = double(count) / std::pow(10.0, exponent);
    // Two decimals can round up to 10.00: 99999999 has the mantissa 9.9999999 and would print as
    // 10.00e7, so it is carried to 1.00e8.
    if (std::round(mantissa * 100) >= 1000) mantissa /= 10, ++exponent;
    std::snprintf(text, sizeof text, "%.2fe%d", mantissa, exponent);
    return text;
}

std::string clockTime(double seconds) {
    const long long whole = seconds > 0 ? (long long)(seconds + 0.5) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

CensusProgress::CensusProgress(const CensusList& list, CensusShard shard, std::int64_t moveLimit)
    : list_(list), shard_(shard), moveLimit_(moveLimit) {}

// "RULE 1.23e8 of 1.00e9 moves, 240 M/s, 0:00:04 left", or the onset search once it is proven.
std::string CensusProgress::ruleText(const CensusRun::WorkerState& state, const Seen& seen, double seconds) const {
    const std::string rule = list_.rule(shard_.position(state.row));
    if (state.findingOnset) return rule + " proven, looking for its onset at move " + shortCount(state.ruleMoves);
    const double elapsed = seconds - seen.seconds;
    // Only moves made since the first sight count, as the run may already have been under way
    // then: 100 M moves at 10 s and 580 M at 12 s give 240 M/s. Up to half a second there is no
    // rate, and the text ends after the limit.
    const double rate = elapsed > 0.5 ? double(state.ruleMoves - seen.moves) / elapsed : 0;
    std::string text = rule + " " + shortCount(state.ruleMoves) + " of " + shortCount(moveLimit_) + " moves";
    if (rate <= 0) return text;
    char tail[64];
    std::snprintf(tail, sizeof tail, ", %.0f M/s, ", rate / 1e6);
    return text + tail + clockTime(double(moveLimit_ - state.ruleMoves) / rate) + " left";
}

void CensusProgress::look(const CensusRun& run, double seconds) {
    seen_.resize(std::size_t(run.workers()));
    int longest = -1;
    for (int worker = 0; worker < run.workers(); ++worker) {
        const CensusRun::WorkerState state = run.workerState(worker);
        Seen& seen = seen_[std::size_t(worker)];
        // A different run number means the worker has moved on, so the baseline for speed and age
        // restarts here.
        if (state.run != seen.run) seen = {state.run, state.ruleMoves, seconds};
        if (state.run >= 0 && (longest < 0 || seen.seconds < seen_[std::size_t(longest)].seconds)) longest = worker;
    }
    detail_ = longest >= 0 ? ruleText(run.workerState(longest), seen_[std::size_t(longest)], seconds) : "";
}

}  // namespace virn::atlas
