// Running a census: the rules of a list (or of one shard of it) on many workers at once, each
// rule classified by the engine's census of one rule, with the results in the order of the list.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "many_rules/census_rules.h"
#include "engine/rule_census.h"

namespace virn::atlas {

// The most rows one run holds, or runs of random starts (a bigger census is split into shards).
inline constexpr std::int64_t maxCensusRows = std::int64_t(1) << 24;

// The most shards a census is split into.
inline constexpr int maxCensusShards = 1 << 20;

// The rules at positions K, K+N, K+2N, ... counted from 1 (all of them for 1/1).
struct CensusShard {
    int k = 1, n = 1;
    std::int64_t rows(std::int64_t listCount) const { return listCount >= k ? (listCount - k) / n + 1 : 0; }
    std::int64_t position(std::int64_t row) const { return std::int64_t(k - 1) + row * n; }  // from 0
};

// Random starts: each rule runs from the squares of starts firstStart..lastStart (from 1).
struct CensusStarts {
    std::int64_t first = 0, last = -1;  // none when first > last: one run a rule on an empty grid
    std::uint64_t seed = 0;
    int box = 11;
    std::int64_t count() const { return last >= first ? last - first + 1 : 0; }
};

struct CensusSettings {
    std::int64_t moves = 100'000'000;                 // per rule
    std::size_t memoryBytes = std::size_t(1) << 32;  // for the whole run, shared evenly by the workers
    int workers = 1;
    std::string rleFolder;  // when set, each rule's field at the end of its run goes there as RULE.rle
    CensusStarts starts;
};

struct CensusTally {
    std::int64_t rules = 0, highways = 0, traps = 0, undecided = 0, tooBig = 0;  // the classes of every run
    std::int64_t moves = 0;  // made by every rule together
};

class CensusRun {
public:
    // The shard of the list holds at most maxCensusRows rows.
    CensusRun(const CensusList& list, CensusShard shard, CensusSettings settings);

    // Classifies every rule of the shard; `tick` is called on this thread about five times a second
    // and once at the end. True when every rule was done, false when stop() ended the run.
    bool run(const std::function<void()>& tick);
    // Asks every worker to end its rule at once; called from `tick`.
    void stop();

    std::int64_t rows() const { return shard_.rows(list_.count()); }
    // The runs of each rule: its random starts, or the one run on an empty grid.
    std::int64_t runsPerRow() const { return std::max<std::int64_t>(1, starts_.count()); }
    const CensusStarts& starts() const { return starts_; }
    std::int64_t runs() const { return rows() * runsPerRow(); }
    std::int64_t runsDone() const { return done_.load(); }
    std::int64_t movesDone() const;    // over every worker, updated every few million moves
    int workers() const { return int(watches_.size()); }
    // The result of row `row` (the rule at shard.position(row)), once run() returned true; with
    // random starts, that of its start starts().first + start, and the results of all of them.
    const CensusResult& result(std::int64_t row, std::int64_t start = 0) const {
        return results_[std::size_t(row * runsPerRow() + start)];
    }
    const CensusResult* results(std::int64_t row) const { return &results_[std::size_t(row * runsPerRow())]; }
    CensusTally tally() const;
    // The RLE files written so far, and what went wrong with the others (after run() returned).
    std::int64_t rleWritten() const { return rleWritten_.load(); }
    const std::vector<std::string>& rleErrors() const { return rleErrors_; }

private:
    void writeRle(const UnboundedField& field, const CensusResult& result, std::string_view rule);
    bool runItem(int worker, std::int64_t item);

    const CensusList& list_;
    CensusShard shard_;
    CensusLimits limits_;
    CensusStarts starts_;
    std::vector<std::unique_ptr<CensusWatch>> watches_;  // one a worker
    std::vector<CensusResult> results_;
    std::atomic<std::int64_t> done_{0};
    std::string rleFolder_;
    std::atomic<std::int64_t> rleWritten_{0};
    std::mutex rleErrorsHeld_;
    std::vector<std::string> rleErrors_;
};

}  // namespace virn::atlas
