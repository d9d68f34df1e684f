// The census of one rule: the ant runs on the unbounded field at full speed between examinations,
// which log a stretch of its headings for the highway detector; a proven highway's onset is found
// by undoing moves from the proof; a trap is seen by the field itself, as a return to the start.
//
// Traps of any period. A move is a one-to-one map of the whole state (position, heading and
// field): from the state after it, the cell the ant left is one step back against its heading,
// that cell's state before the move is one less than now (modulo the count of states), and the
// heading before the move undoes the turn of that earlier state's letter (UnboundedField::unmove
// does exactly this). So if any state comes back, say S(a + T) = S(a), undoing a moves from both
// gives S(T) = S(0): the motion is a cycle through the start. A trap, the same position, heading
// and field as at an earlier move, is therefore a return to the start state: the ant on the start
// cell, heading up, every cell in state 0. Its first return T is the smallest period after which
// position, heading and field all repeat, and the motion repeats from move 0 on (the onset is 0).
// The field stops its loop on the start cell and there checks the rest, so this costs nothing per
// move, and a trap is found at its first return whatever its period. It is found before the
// highway detector could prove a repeat with no drift: such a proof at move M covers a field
// period P with 2P < M, and T divides P.
#include "engine/rule_census.h"

#include <algorithm>

#include "engine/highway_detector.h"
#include "engine/unbounded_field.h"

namespace virn {

static_assert(censusMaxPeriod == HighwayDetector::maxPeriod);

namespace {

// The examinations end at moves 2^10, 2^11, ... 2^30, then every 2^30 moves (a few seconds), and
// at the move limit. Only at powers of two, a highway that starts late waits long for its proof:
// BFRB's, from move 9.66e10 on, is proven by the examination at 2^37 = 1.37e11 or by any other
// one after its start (the one at 9.7e10 does), but by 2^37 its trail is 4.7e8 cells long. With
// the examinations 2^30 apart it is proven at 9.66e10 + 8e7.
constexpr std::int64_t firstExamination = 1024;
constexpr std::int64_t steadySpacing = std::int64_t(1) << 30;

std::int64_t nextExamination(std::int64_t end) { return end < steadySpacing ? end * 2 : end + steadySpacing; }
std::int64_t previousExamination(std::int64_t end) { return end <= steadySpacing ? end / 2 : end - steadySpacing; }

// The moves logged for an examination that ends at move `end`: half of them up to 2^18, then a
// 64th of them up to the detector's window. A period P shows in 2P + 1 logged moves, so the
// longest ones show from about 128 P moves on, and the log costs a few per cent of the moves at
// most.
std::int64_t loggedMoves(std::int64_t end) {
    const std::int64_t early = std::min<std::int64_t>(std::int64_t(1) << 18, end / 2);
    return std::min<std::int64_t>(HighwayDetector::maxWindow, std::max(early, end / 64));
}

class FieldOfCensus final : public FieldView {
public:
    explicit FieldOfCensus(const UnboundedField& field) : field_(field) {}
    int states() const override { return field_.states(); }
    int state(GridPoint p) const override { return field_.state(p); }
    GridBox box() const override { return field_.pageBox(); }

private:
    const UnboundedField& field_;
};

}  // namespace

const char* censusClassName(CensusClass kind) {
    switch (kind) {
        case CensusClass::highway: return "highway";
        case CensusClass::trap: return "trap";
        case CensusClass::undecided: return "undecided";
        case CensusClass::tooBig: return "too-big";
    }
    return "undecided";
}

RuleCensus::RuleCensus(std::string_view rule, const CensusLimits& limits) : rule_(rule), limits_(limits) {
    if (!UnboundedField::validRule(rule)) {
        phase_ = Phase::decided;
        return;
    }
    field_ = std::make_unique<UnboundedField>(rule, limits.memoryBytes, limits.pagesColdAfter);
    if (field_->outOfMemory()) {  // not even the first page: the ant stands on its start cell
        result_.kind = CensusClass::tooBig;
        result_.cells = result_.width = result_.height = 1;
        phase_ = Phase::decided;
        field_.reset();
        return;
    }
    detector_ = std::make_unique<HighwayDetector>();
    examinationEnd_ = firstExamination;
}

RuleCensus::~RuleCensus() = default;

// The field as the run ends: its row's figures, and the field shown to the sink.
void RuleCensus::describeField() {
    const UnboundedField::Visited visited = field_->visited();
    result_.moves = field_->moves();
    result_.cells = visited.cells;
    result_.width = visited.box.right - visited.box.left + 1;
    result_.height = visited.box.bottom - visited.box.top + 1;
    if (atEnd_ && *atEnd_) (*atEnd_)(*field_, result_);
}

// The class, with the field described unless a proof described it already; the memory goes.
void RuleCensus::decide(CensusClass kind) {
    if (phase_ == Phase::running) describeField();
    result_.kind = kind;
    if (kind == CensusClass::trap) result_.period = field_->moves();
    phase_ = Phase::decided;
    field_.reset();
    detector_.reset();
    onset_.reset();
    log_ = {};
}

// Moves the ant to move `target`, logging the moves from `logFrom` on into log_[move - logFrom].
RuleCensus::Progress RuleCensus::runTo(std::int64_t target, std::int64_t logFrom, bool parkable, CensusWatch* watch) {
    while (field_->moves() < target) {
        const std::int64_t moves = field_->moves();
        std::int64_t goal = std::min(target, moves + std::max<std::int64_t>(limits_.watchEvery, 1));
        if (moves < logFrom) goal = std::min(goal, logFrom);
        const std::int64_t made = field_->move(goal - moves, moves >= logFrom ? log_.data() + (moves - logFrom) : nullptr);
        if (watch) {
            watch->moves.fetch_add(made, std::memory_order_relaxed);
            watch->ruleMoves.store(field_->moves(), std::memory_order_relaxed);
        }
        if (field_->outOfMemory()) return Progress::tooBig;
        if (field_->backAtStart()) return Progress::trap;
        if (watch && watch->stop.load(std::memory_order_relaxed)) return Progress::stopped;
        if (parkable && watch && watch->park.load(std::memory_order_relaxed)) return Progress::parked;
    }
    return Progress::done;
}

RuleCensus::Outcome RuleCensus::runForward(CensusWatch* watch) {
    const std::int64_t limit = std::max<std::int64_t>(limits_.moves, 0);
    for (;;) {
        const std::int64_t target = std::min(examinationEnd_, limit);
        if (target <= 0) return decide(CensusClass::undecided), Outcome::decided;
        // Parks come only before the logged stretch, so a resumed census logs the same moves.
        const std::int64_t logFrom = std::max(previousExamination(examinationEnd_), target - loggedMoves(target));
        Progress progress = runTo(logFrom, logFrom, true, watch);
        if (progress == Progress::done) progress = runTo(target, logFrom, false, watch);
        switch (progress) {
            case Progress::stopped: return result_.stopped = true, Outcome::stopped;
            case Progress::parked: return Outcome::parked;
            case Progress::tooBig: return decide(CensusClass::tooBig), Outcome::decided;
            case Progress::trap: return decide(CensusClass::trap), Outcome::decided;
            case Progress::done: break;
        }
        const Highway highway = detector_->examine(log_.data(), int(target - logFrom), target, field_->position(),
                                                   FieldOfCensus(*field_));
        // A proof without drift cannot come before the return to the start (see the top).
        if (highway.proven && (highway.dx != 0 || highway.dy != 0)) {
            describeField();  // before the moves are undone
            onset_ = std::make_unique<OnsetSearch>(highway, target);
            phase_ = Phase::onset;
            return Outcome::decided;
        }
        if (target == limit) return decide(CensusClass::undecided), Outcome::decided;
        examinationEnd_ = nextExamination(examinationEnd_);
    }
}

// Undoes moves from the proof, feeding their headings to the search, until the onset is known.
RuleCensus::Outcome RuleCensus::findOnset(CensusWatch* watch) {
    if (watch) watch->findingOnset.store(true, std::memory_order_relaxed);
    while (!onset_->done()) {
        const std::int64_t chunk = std::clamp<std::int64_t>(limits_.watchEvery, 1, std::int64_t(log_.size()));
        const std::int64_t undone = field_->unmove(chunk, log_.data());
        onset_->feed(log_.data(), undone);
        if (watch) watch->ruleMoves.store(field_->moves(), std::memory_order_relaxed);
        if (onset_->done()) break;
        // Only a page that no longer fits in memory stops the undoing short of the onset.
        if (field_->outOfMemory()) return decide(CensusClass::tooBig), Outcome::decided;
        if (watch && watch->stop.load(std::memory_order_relaxed)) return result_.stopped = true, Outcome::stopped;
        if (watch && watch->park.load(std::memory_order_relaxed)) return Outcome::parked;
    }
    if (watch) watch->findingOnset.store(false, std::memory_order_relaxed);
    const Highway& highway = onset_->highway();
    result_.period = highway.period, result_.dx = highway.dx, result_.dy = highway.dy;
    result_.onset = onset_->onset();
    decide(CensusClass::highway);
    return Outcome::decided;
}

RuleCensus::Outcome RuleCensus::run(CensusWatch* watch, const CensusFieldSink* atEnd) {
    atEnd_ = atEnd;
    // Made as the census runs, so that a restored one waiting for a worker holds only its field.
    if (phase_ != Phase::decided && log_.empty()) log_.resize(HighwayDetector::maxWindow);
    for (;;) {
        Outcome outcome = Outcome::decided;
        switch (phase_) {
            case Phase::running: outcome = runForward(watch); break;
            case Phase::onset: outcome = findOnset(watch); break;
            case Phase::decided: return atEnd_ = nullptr, Outcome::decided;
        }
        if (outcome != Outcome::decided) return atEnd_ = nullptr, outcome;
    }
}

std::int64_t RuleCensus::moves() const { return field_ ? field_->moves() : result_.moves; }

void RuleCensus::save(ByteWriter& out) const {
    out.bytes(rule_);
    out.number(phase_ == Phase::onset ? 1 : 0);
    out.number(std::uint64_t(examinationEnd_));
    field_->save(out);
    if (phase_ != Phase::onset) return;
    onset_->save(out);
    for (std::int64_t value : {result_.moves, result_.cells, result_.width, result_.height}) out.number(std::uint64_t(value));
}

bool RuleCensus::restore(ByteReader& in) {
    const bool sameRule = in.bytes(64) == rule_;
    const bool onset = in.number(0, 1) == 1;
    const std::int64_t end = in.number(firstExamination, std::int64_t(1) << 62);
    if (in.failed() || !sameRule || !field_ || !field_->restore(in)) return false;
    bool scheduled = end <= steadySpacing ? (end & (end - 1)) == 0 : end % steadySpacing == 0;
    const std::int64_t target = std::min(end, limits_.moves);
    const std::int64_t logFrom = std::max(previousExamination(end), target - loggedMoves(target));
    examinationEnd_ = end;
    if (!onset) {
        phase_ = Phase::running;
        const std::int64_t moves = field_->moves();
        return scheduled && moves >= previousExamination(end) && moves <= logFrom && !in.failed();
    }
    onset_ = std::make_unique<OnsetSearch>();
    if (!onset_->restore(in)) return false;
    for (std::int64_t* value : {&result_.moves, &result_.cells, &result_.width, &result_.height})
        *value = in.number(1, std::int64_t(1) << 62);
    phase_ = Phase::onset;
    return scheduled && !in.failed() && !onset_->done() && result_.moves <= limits_.moves &&
           onset_->nextMove() + 1 == field_->moves();
}

std::string censusStateVersion() { return "census state 1, pages " + UnboundedField::packingName(); }

CensusResult censusRule(std::string_view rule, const CensusLimits& limits, CensusWatch* watch,
                        const CensusFieldSink* atEnd) {
    RuleCensus census(rule, limits);
    while (census.run(watch, atEnd) == RuleCensus::Outcome::parked) {}
    return census.result();
}

}  // namespace virn
