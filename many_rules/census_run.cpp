// The census's workers: each takes the next row from the pool and runs its rule with a watch of its own.
#include "many_rules/census_run.h"

#include <algorithm>

#include "many_rules/worker_pool.h"

namespace virn::atlas {

CensusRun::CensusRun(const CensusList& list, CensusShard shard, CensusSettings settings)
    : list_(list), shard_(shard) {
    const int workers = int(std::clamp<std::int64_t>(rows(), 1, std::max(1, settings.workers)));
    limits_.moves = settings.moves;
    limits_.memoryBytes = settings.memoryBytes / std::size_t(workers);
    for (int i = 0; i < workers; ++i) watches_.push_back(std::make_unique<CensusWatch>());
    results_.resize(std::size_t(rows()));
}

bool CensusRun::run(const std::function<void()>& tick) {
    PoolRun pool;
    pool.count = rows();
    pool.workers = workers();
    pool.work = [this](int worker, std::int64_t row) {
        CensusWatch& watch = *watches_[std::size_t(worker)];
        // Each row's slot is written by the one worker that took it.
        CensusResult& result = results_[std::size_t(row)];
        result = censusRule(list_.rule(shard_.position(row)), limits_, &watch);
        if (result.stopped || watch.stop.load()) return false;
        done_.fetch_add(1);
        return true;
    };
    pool.tick = tick;
    return runPool(pool) == rows();
}

void CensusRun::stop() {
    for (auto& watch : watches_) watch->stop.store(true);
}

std::int64_t CensusRun::movesDone() const {
    std::int64_t moves = 0;
    for (const auto& watch : watches_) moves += watch->moves.load(std::memory_order_relaxed);
    return moves;
}

CensusTally CensusRun::tally() const {
    CensusTally t;
    for (const CensusResult& r : results_) {
        ++t.rules;
        t.moves += r.moves;
        t.highways += r.kind == CensusClass::highway;
        t.traps += r.kind == CensusClass::trap;
        t.undecided += r.kind == CensusClass::undecided;
        t.tooBig += r.kind == CensusClass::tooBig;
    }
    return t;
}

}  // namespace virn::atlas
