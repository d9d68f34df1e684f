// The census's workers: each takes the next row from the pool and runs its rule with a watch of its own.
#include "many_rules/census_run.h"

#include <algorithm>

#include "engine/unbounded_field.h"
#include "formats/field_rle.h"
#include "many_rules/worker_pool.h"
#include "platform/files.h"

namespace virn::atlas {

CensusRun::CensusRun(const CensusList& list, CensusShard shard, CensusSettings settings)
    : list_(list), shard_(shard), starts_(settings.starts), rleFolder_(settings.rleFolder) {
    const std::int64_t items = rows() * runsPerRow();
    const int workers = int(std::clamp<std::int64_t>(items, 1, std::max(1, settings.workers)));
    limits_.moves = settings.moves;
    limits_.memoryBytes = settings.memoryBytes / std::size_t(workers);
    for (int i = 0; i < workers; ++i) watches_.push_back(std::make_unique<CensusWatch>());
    results_.resize(std::size_t(items));
}

// One run: a rule from its empty grid, or from one of its random starts.
bool CensusRun::runItem(int worker, std::int64_t item) {
    CensusWatch& watch = *watches_[std::size_t(worker)];
    // Each item's slot is written by the one worker that took it.
    CensusResult& result = results_[std::size_t(item)];
    const std::string rule = list_.rule(shard_.position(item / runsPerRow()));
    const CensusFieldSink sink = [&](const UnboundedField& field, const CensusResult& end) { writeRle(field, end, rule); };
    CensusStart start;
    if (starts_.count() > 0) {
        start.square = {starts_.seed, starts_.first + item % runsPerRow(), starts_.box};
        start.fingerprint = true;
    }
    result = censusRule(rule, limits_, &watch, rleFolder_.empty() ? nullptr : &sink, start);
    if (result.stopped || watch.stop.load()) return false;
    done_.fetch_add(1);
    return true;
}

bool CensusRun::run(const std::function<void()>& tick) {
    PoolRun pool;
    pool.count = rows() * runsPerRow();
    pool.workers = workers();
    pool.work = [this](int worker, std::int64_t item) { return runItem(worker, item); };
    pool.tick = tick;
    return runPool(pool) == pool.count;
}

// On the worker's thread: the file is the worker's own, and only a failure is shared.
void CensusRun::writeRle(const UnboundedField& field, const CensusResult& result, std::string_view rule) {
    const std::string path = rleFolder_ + "/" + rleFileName(rule);
    SaveFile file;
    const std::string refusal = unboundedRleRefusal(field);
    if (!refusal.empty()) {
        std::lock_guard<std::mutex> lock(rleErrorsHeld_);
        rleErrors_.push_back(path + ": " + refusal);
        return;
    }
    if (file.open(path)) {
        file.write(unboundedFieldRle(field, rule, result.moves));
        if (file.commit()) {
            rleWritten_.fetch_add(1);
            return;
        }
    }
    std::lock_guard<std::mutex> lock(rleErrorsHeld_);
    rleErrors_.push_back(path + ": " + file.error());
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
