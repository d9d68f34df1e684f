// The census's workers: each takes the next run (a rule, or one random start of a rule) from the
// pool and runs it with a watch of its
// own; a save parks them all where their rules can be saved, and a restore hands the rules begun
// back to whichever worker takes their rows.
#include "many_rules/census_run.h"

#include <algorithm>

#include "engine/unbounded_field.h"
#include "formats/field_rle.h"
#include "many_rules/worker_pool.h"
#include "platform/files.h"

namespace virn::atlas {

namespace {

enum RowState : std::uint64_t { notBegun = 0, decidedRow = 1, begun = 2 };

void saveResult(ByteWriter& out, const CensusResult& r) {
    out.number(std::uint64_t(r.kind));
    out.number(std::uint64_t(r.period));
    out.signedNumber(r.dx);
    out.signedNumber(r.dy);
    for (std::int64_t value : {r.onset, r.moves, r.cells, r.width, r.height}) out.number(std::uint64_t(value));
    out.number(r.fingerprint);
}

CensusResult restoreResult(ByteReader& in) {
    CensusResult r;
    r.kind = CensusClass(in.number(0, std::int64_t(CensusClass::tooBig)));
    r.period = in.number(0, std::int64_t(1) << 62);
    r.dx = in.signedNumber();
    r.dy = in.signedNumber();
    for (std::int64_t* value : {&r.onset, &r.moves, &r.cells, &r.width, &r.height}) *value = in.number(0, std::int64_t(1) << 62);
    r.fingerprint = in.number();
    return r;
}

}  // namespace

CensusRun::CensusRun(const CensusList& list, CensusShard shard, CensusSettings settings)
    : list_(list), shard_(shard), starts_(settings.starts), rleFolder_(settings.rleFolder) {
    const int workers = int(std::clamp<std::int64_t>(runs(), 1, std::clamp(settings.workers, 1, maxCensusWorkers)));
    limits_.moves = settings.moves;
    // Each rule's share is the same whatever the shard's number of rows, so that the shards of one
    // census and a single run of it grow their grids to the same limit.
    limits_.memoryBytes = settings.memoryBytes / std::size_t(std::clamp(settings.workers, 1, maxCensusWorkers));
    for (int i = 0; i < workers; ++i) {
        watches_.push_back(std::make_unique<CensusWatch>());
        slots_.push_back(std::make_unique<Slot>());
    }
    results_.resize(std::size_t(runs()));
    decided_.resize(std::size_t(runs()), 0);
    resumed_.resize(std::size_t(runs()));
}

// A new census of a run: its rule from the empty grid, or from its start's square with the
// fingerprint of where it ends.
std::unique_ptr<RuleCensus> CensusRun::censusOf(std::int64_t run) const {
    CensusStart start;
    if (starts_.count() > 0) {
        start.square = {starts_.seed, starts_.first + run % runsPerRow(), starts_.box};
        start.fingerprint = true;
    }
    return std::make_unique<RuleCensus>(list_.rule(shard_.position(run / runsPerRow())), limits_, start);
}

// The run's census, restored or new, once no save is being made.
std::unique_ptr<RuleCensus> CensusRun::begin(int worker, std::int64_t run) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !saving_; });
    std::unique_ptr<RuleCensus> census = std::move(resumed_[std::size_t(run)]);
    if (!census) census = censusOf(run);
    slots_[std::size_t(worker)]->census = census.get();
    slots_[std::size_t(worker)]->run.store(run);
    CensusWatch& watch = *watches_[std::size_t(worker)];
    watch.ruleMoves.store(census->moves());
    watch.findingOnset.store(false);
    return census;
}

// Waits while a save reads this worker's census.
void CensusRun::park(int worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = *slots_[std::size_t(worker)];
    slot.parked = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !saving_; });
    slot.parked = false;
}

bool CensusRun::runOne(int worker, std::int64_t run) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (decided_[std::size_t(run)]) return true;  // restored as done
    }
    CensusWatch& watch = *watches_[std::size_t(worker)];
    const std::unique_ptr<RuleCensus> census = begin(worker, run);
    const std::string rule = list_.rule(shard_.position(run / runsPerRow()));
    const CensusFieldSink sink = [&](const UnboundedField& field, const CensusResult& end) { writeRle(field, end, rule); };
    RuleCensus::Outcome outcome;
    while ((outcome = census->run(&watch, rleFolder_.empty() ? nullptr : &sink)) == RuleCensus::Outcome::parked)
        park(worker);
    Slot& slot = *slots_[std::size_t(worker)];
    std::lock_guard<std::mutex> lock(mutex_);
    slot.census = nullptr;
    slot.run.store(-1);
    if (outcome == RuleCensus::Outcome::stopped || watch.stop.load()) return false;
    // Each run's slot is written by the one worker that took it.
    results_[std::size_t(run)] = census->result();
    decided_[std::size_t(run)] = 1;
    done_.fetch_add(1);
    changed_.notify_all();
    return true;
}

bool CensusRun::run(const std::function<void()>& tick) {
    PoolRun pool;
    pool.count = runs();
    pool.workers = workers();
    pool.work = [this](int worker, std::int64_t run) { return runOne(worker, run); };
    pool.tick = tick;
    return runPool(pool) == runs();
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

bool CensusRun::allParked() const {
    return std::all_of(slots_.begin(), slots_.end(), [](const auto& slot) { return !slot->census || slot->parked; });
}

std::string CensusRun::save() {
    std::unique_lock<std::mutex> lock(mutex_);
    saving_ = true;
    for (auto& watch : watches_) watch->park.store(true);
    changed_.wait(lock, [&] { return allParked(); });
    std::vector<const RuleCensus*> running(std::size_t(runs()), nullptr);
    for (const auto& slot : slots_)
        if (slot->census) running[std::size_t(slot->run.load())] = slot->census;
    std::string bytes;
    ByteWriter out(bytes);
    out.number(std::uint64_t(runs()));
    for (std::int64_t run = 0; run < runs(); ++run) {
        const RuleCensus* census = running[std::size_t(run)];
        if (!census) census = resumed_[std::size_t(run)].get();
        out.number(decided_[std::size_t(run)] ? decidedRow : census ? begun : notBegun);
        if (decided_[std::size_t(run)]) saveResult(out, results_[std::size_t(run)]);
        else if (census) census->save(out);
    }
    for (auto& watch : watches_) watch->park.store(false);
    saving_ = false;
    changed_.notify_all();
    return bytes;
}

bool CensusRun::restore(std::string_view bytes) {
    ByteReader in(bytes);
    if (in.number(0, maxCensusRows) != runs() || in.failed()) return false;
    const std::size_t count = std::size_t(runs());
    std::vector<CensusResult> results(count);
    std::vector<std::uint8_t> decided(count, 0);
    std::vector<std::unique_ptr<RuleCensus>> resumed(count);
    std::int64_t done = 0, begunRuns = 0;
    for (std::int64_t run = 0; run < runs() && !in.failed(); ++run) {
        const std::int64_t state = in.number(notBegun, begun);
        if (state == decidedRow) {
            results[std::size_t(run)] = restoreResult(in);
            decided[std::size_t(run)] = 1;
            ++done;
        } else if (state == begun) {
            // No run has more rules begun than workers.
            if (++begunRuns > maxCensusWorkers) return false;
            auto census = censusOf(run);
            if (!census->restore(in)) return false;
            resumed[std::size_t(run)] = std::move(census);
        }
    }
    if (in.failed() || !in.atEnd()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    results_ = std::move(results);
    decided_ = std::move(decided);
    resumed_ = std::move(resumed);
    done_.store(done);
    return true;
}

std::int64_t CensusRun::movesDone() const {
    std::int64_t moves = 0;
    for (const auto& watch : watches_) moves += watch->moves.load(std::memory_order_relaxed);
    return moves;
}

CensusRun::WorkerState CensusRun::workerState(int worker) const {
    const CensusWatch& watch = *watches_[std::size_t(worker)];
    const std::int64_t run = slots_[std::size_t(worker)]->run.load();
    return {run, run < 0 ? -1 : run / runsPerRow(), watch.ruleMoves.load(std::memory_order_relaxed),
            watch.findingOnset.load(std::memory_order_relaxed)};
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
