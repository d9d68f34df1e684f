// Running a census: the rules of a list (or of one shard of it) on many workers at once, each
// rule classified by the engine's census of one rule, with the results in the order of the list;
// the state of the whole run as bytes, taken while the workers wait, and a run resumed from them.
#pragma once

#include <atomic>
#include <condition_variable>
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

// The most workers one run has.
inline constexpr int maxCensusWorkers = 4096;

// The most shards a census is split into.
inline constexpr int maxCensusShards = 1 << 20;

// The rules at positions K, K+N, K+2N, ... counted from 1 (all of them for 1/1).
struct CensusShard {
    int k = 1, n = 1;
    std::int64_t rows(std::int64_t listCount) const { return listCount >= k ? (listCount - k) / n + 1 : 0; }
    std::int64_t position(std::int64_t row) const { return std::int64_t(k - 1) + row * n; }  // from 0
};

// Random starts: each rule runs from the squares of starts `first` to `last` (from 1).
struct CensusStarts {
    std::int64_t first = 0, last = -1;  // none when first > last: one run a rule on an empty grid
    std::uint64_t seed = 0;
    int box = 11;
    std::int64_t count() const { return last >= first ? last - first + 1 : 0; }
};

struct CensusSettings {
    std::int64_t moves = 100'000'000;                 // per rule
    std::size_t memoryBytes = std::size_t(1) << 32;  // for the whole run, a share for each of `workers`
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
    // The state of the run as bytes: every rule done with its result, every rule begun with the
    // state of its census. Called from `tick`: each worker waits at the next moment where its rule
    // can be saved (a few milliseconds away) until the bytes are made.
    std::string save();
    // Before run(): takes up the state that save() gave, of a run of the same list, shard and
    // settings. False, leaving this run as it was, when the bytes are not such a state.
    bool restore(std::string_view bytes);

    std::int64_t rows() const { return shard_.rows(list_.count()); }
    // The runs of each rule: its random starts, or the one run on an empty grid; and of them all.
    std::int64_t runsPerRow() const { return std::max<std::int64_t>(1, starts_.count()); }
    std::int64_t runs() const { return rows() * runsPerRow(); }
    const CensusStarts& starts() const { return starts_; }
    std::int64_t runsDone() const { return done_.load(); }
    std::int64_t movesDone() const;    // over every worker, updated every few million moves
    int workers() const { return int(watches_.size()); }
    // What worker `worker` is doing: the run it makes and its rule's row (-1 for none), and the
    // rule's moves so far.
    struct WorkerState {
        std::int64_t run = -1, row = -1, ruleMoves = 0;
        bool findingOnset = false;
    };
    WorkerState workerState(int worker) const;
    // The memory a rule's grid may take: --memory shared by -j, however many rows there are.
    std::size_t memoryPerRule() const { return limits_.memoryBytes; }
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
    struct Slot {
        RuleCensus* census = nullptr;  // the rule the worker runs, under mutex_
        std::atomic<std::int64_t> run{-1};
        bool parked = false;           // under mutex_
    };
    bool runOne(int worker, std::int64_t run);
    std::unique_ptr<RuleCensus> begin(int worker, std::int64_t run);
    std::unique_ptr<RuleCensus> censusOf(std::int64_t run) const;
    void park(int worker);
    bool allParked() const;
    void writeRle(const UnboundedField& field, const CensusResult& result, std::string_view rule);

    const CensusList& list_;
    CensusShard shard_;
    CensusLimits limits_;
    CensusStarts starts_;
    std::vector<std::unique_ptr<CensusWatch>> watches_;  // one a worker
    std::vector<std::unique_ptr<Slot>> slots_;           // one a worker
    std::vector<CensusResult> results_;                  // by run
    std::vector<std::uint8_t> decided_;                  // by run, under mutex_
    std::vector<std::unique_ptr<RuleCensus>> resumed_;   // by run: begun before, taken once
    std::atomic<std::int64_t> done_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool saving_ = false;                                // under mutex_
    std::string rleFolder_;
    std::atomic<std::int64_t> rleWritten_{0};
    std::mutex rleErrorsHeld_;
    std::vector<std::string> rleErrors_;
};

}  // namespace virn::atlas
