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
// period P with 2P < M, and T divides P. All of this rests on the move being one-to-one. A random
// start changes none of it: its square is part of the start state that the field compares with.
//
// Turmites. A turmite's move need not be undone: two colours may write the same colour and lead to
// the same internal state, so two states can have one successor, and a turmite may fall into a
// cycle that does not pass its start, after moves that never come back. A return to the start
// state (now with the internal state 0 as well) still proves a trap from move 0 on, since each
// state has one successor: if S(T) = S(0), then S(m + T) = S(m) for every m. Its other traps are
// proven by the highway detector as repeats without drift (its argument covers turmites), with the
// fewest moves after which the whole state repeats for the period. The onset of a turmite's highway
// or trap, the first move from which its path repeats with the period, is found by running it
// again from the start, since its moves cannot be undone.
#include "engine/rule_census.h"

#include <algorithm>

#include "engine/cycle_fingerprint.h"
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
// Where the moves toward the examination that ends at `end` begin: the end of the one before.
std::int64_t intervalStart(std::int64_t end) {
    return end == firstExamination ? 0 : end <= steadySpacing ? end / 2 : end - steadySpacing;
}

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

// The symbols of moves whose reads are `reads` (state << 4 | colour), as the fingerprint reads them.
void symbolsOf(const Turmite& table, const std::uint8_t* reads, std::int64_t count, std::vector<std::uint16_t>& out) {
    out.resize(std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const int state = reads[i] >> 4, colour = reads[i] & 15;
        const TurmiteMove& m = table.at(state, colour);
        out[std::size_t(i)] = moveSymbol(state, colour, m.write, m.turn);
    }
}

// A trap's period beyond this is fingerprinted as its moves come, two periods of them, rather than
// held in memory and reduced to the smallest period of what the ant does (which a return to the
// start of so long a period is not likely to have, and which no proof of the detector could give
// so long a period for).
constexpr std::int64_t heldCycle = std::int64_t(1) << 22;

// The longest rule a saved census holds: a table of 16 states and 16 colours, with room to spare.
constexpr std::size_t maxRuleText = 4096;

}  // namespace

bool censusTable(std::string_view rule, Turmite& table) {
    std::string error;
    if (looksLikeTurmite(rule)) return parseTurmite(rule, table, error);
    if (!UnboundedField::validRule(rule)) return false;
    table = letterTurmite(rule);
    return true;
}

const char* censusClassName(CensusClass kind) {
    switch (kind) {
        case CensusClass::highway: return "highway";
        case CensusClass::trap: return "trap";
        case CensusClass::undecided: return "undecided";
        case CensusClass::tooBig: return "too-big";
    }
    return "undecided";
}

RuleCensus::RuleCensus(std::string_view rule, const CensusLimits& limits, const CensusStart& start)
    : rule_(rule), limits_(limits), start_(start) {
    if (!censusTable(rule, table_)) {
        phase_ = Phase::decided;
        return;
    }
    field_ = freshField();
    if (field_->outOfMemory()) {  // not even the first pages: the ant stands on its start cell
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

std::unique_ptr<UnboundedField> RuleCensus::freshField() const {
    return std::make_unique<UnboundedField>(table_, limits_.memoryBytes, start_.square, limits_.pagesColdAfter);
}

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
    phase_ = Phase::decided;
    field_.reset();
    detector_.reset();
    onset_.reset();
    replay_.reset();
    log_ = {};
    reads_ = {};
}

// Moves the ant to move `target`, logging the moves from `logFrom` on into log_[move - logFrom].
RuleCensus::Progress RuleCensus::runTo(std::int64_t target, std::int64_t logFrom, bool parkable, CensusWatch* watch) {
    while (field_->moves() < target) {
        const std::int64_t moves = field_->moves();
        std::int64_t goal = std::min(target, moves + std::max<std::int64_t>(limits_.watchEvery, 1));
        if (moves < logFrom) goal = std::min(goal, logFrom);
        const bool logging = moves >= logFrom;
        const std::int64_t made = field_->move(goal - moves, logging ? log_.data() + (moves - logFrom) : nullptr,
                                               logging && !reads_.empty() ? reads_.data() + (moves - logFrom) : nullptr);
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
        const std::int64_t logFrom = std::max(intervalStart(examinationEnd_), target - loggedMoves(target));
        Progress progress = runTo(logFrom, logFrom, true, watch);
        if (progress == Progress::done) progress = runTo(target, logFrom, false, watch);
        switch (progress) {
            case Progress::stopped: return result_.stopped = true, Outcome::stopped;
            case Progress::parked: return Outcome::parked;
            case Progress::tooBig: return decide(CensusClass::tooBig), Outcome::decided;
            case Progress::trap: return trapped(watch);
            case Progress::done: break;
        }
        const int logged = int(target - logFrom);
        const TurmiteMoves turmite{reads_.data(), field_->internalState()};
        const Highway highway = detector_->examine(log_.data(), logged, target, field_->position(),
                                                   FieldOfCensus(*field_), field_->letterRule() ? nullptr : &turmite);
        // A letter rule's proof without drift cannot come before the return to the start (see the top).
        if (highway.proven && (highway.dx != 0 || highway.dy != 0 || !field_->letterRule())) return proven(highway, logged);
        if (target == limit) return decide(CensusClass::undecided), Outcome::decided;
        examinationEnd_ = nextExamination(examinationEnd_);
    }
}

// A proof: the field described and fingerprinted as it stands, then the onset looked for.
RuleCensus::Outcome RuleCensus::proven(const Highway& highway, std::int64_t logged) {
    describeField();  // before the moves are undone or run again
    if (start_.fingerprint) {
        std::vector<std::uint16_t> symbols;
        symbolsOf(table_, reads_.data() + logged - highway.repeat, highway.repeat, symbols);
        result_.fingerprint = cycleFingerprint(symbols.data(), highway.repeat);
    }
    if (field_->letterRule()) {
        onset_ = std::make_unique<OnsetSearch>(highway, field_->moves());
        phase_ = Phase::onset;
        return Outcome::decided;
    }
    field_.reset();  // before the second run's field takes its memory
    field_ = freshField();
    replay_ = std::make_unique<ReplayOnsetSearch>(highway);
    phase_ = Phase::replay;
    return Outcome::decided;
}

// Back at the start: a trap from move 0, fingerprinted (when asked) from its moves run once more,
// since they start again where they began.
RuleCensus::Outcome RuleCensus::trapped(CensusWatch* watch) {
    const std::int64_t period = field_->moves();
    describeField();
    result_.period = period;
    if (start_.fingerprint) {
        const bool held = period <= heldCycle;
        std::vector<std::uint8_t> reads(held ? std::size_t(period) : log_.size());
        std::vector<std::uint16_t> symbols;
        CycleHash streamed(period);
        const std::int64_t total = held ? period : 2 * period;
        for (std::int64_t done = 0; done < total;) {
            if (field_->backAtStart()) field_->goOn();
            const std::int64_t chunk = std::min<std::int64_t>(std::int64_t(log_.size()), total - done);
            std::uint8_t* into = held ? reads.data() + done : reads.data();
            const std::int64_t made = field_->move(chunk, log_.data(), into);
            if (made == 0 || (watch && watch->stop.load(std::memory_order_relaxed)))
                return result_.stopped = true, Outcome::stopped;
            done += made;
            if (held) continue;
            symbolsOf(table_, into, made, symbols);
            for (std::int64_t i = 0; i < made; ++i) streamed.feed(symbols[std::size_t(i)]);
        }
        if (held) symbolsOf(table_, reads.data(), period, symbols);
        result_.fingerprint = held ? cycleFingerprint(symbols.data(), period) : streamed.value();
    }
    phase_ = Phase::decided;  // described already
    decide(CensusClass::trap);
    return Outcome::decided;
}

// A turmite's second run from the start, feeding its headings to the search until the onset is
// known; its field walks the first run's path, so it needs no more memory than that one did.
RuleCensus::Outcome RuleCensus::replayOnset(CensusWatch* watch) {
    if (watch) watch->findingOnset.store(true, std::memory_order_relaxed);
    while (!replay_->done()) {
        // No move beyond those the search needs: a highway's would walk into pages of its own.
        const std::int64_t chunk =
            std::min(std::clamp<std::int64_t>(limits_.watchEvery, 1, std::int64_t(log_.size())), replay_->movesNeeded());
        const std::int64_t made = field_->move(chunk, log_.data());
        replay_->feed(log_.data(), made);
        if (watch) {
            watch->moves.fetch_add(made, std::memory_order_relaxed);
            watch->ruleMoves.store(field_->moves(), std::memory_order_relaxed);
        }
        if (replay_->done()) break;
        if (made == 0) return decide(CensusClass::tooBig), Outcome::decided;
        if (watch && watch->stop.load(std::memory_order_relaxed)) return result_.stopped = true, Outcome::stopped;
        if (watch && watch->park.load(std::memory_order_relaxed)) return Outcome::parked;
    }
    if (watch) watch->findingOnset.store(false, std::memory_order_relaxed);
    const Highway& highway = replay_->highway();
    result_.period = highway.period, result_.dx = highway.dx, result_.dy = highway.dy;
    result_.onset = replay_->onset();
    decide(highway.dx == 0 && highway.dy == 0 ? CensusClass::trap : CensusClass::highway);
    return Outcome::decided;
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
    if (phase_ != Phase::decided && log_.empty()) {
        log_.resize(HighwayDetector::maxWindow);
        // What a turmite read is logged beside its headings, and a letter rule's for a fingerprint.
        if (!field_->letterRule() || start_.fingerprint) reads_.resize(HighwayDetector::maxWindow);
    }
    for (;;) {
        Outcome outcome = Outcome::decided;
        switch (phase_) {
            case Phase::running: outcome = runForward(watch); break;
            case Phase::onset: outcome = findOnset(watch); break;
            case Phase::replay: outcome = replayOnset(watch); break;
            case Phase::decided: return atEnd_ = nullptr, Outcome::decided;
        }
        if (outcome != Outcome::decided) return atEnd_ = nullptr, outcome;
    }
}

std::int64_t RuleCensus::moves() const { return field_ ? field_->moves() : result_.moves; }

void RuleCensus::save(ByteWriter& out) const {
    out.bytes(rule_);
    out.number(phase_ == Phase::onset ? 1 : phase_ == Phase::replay ? 2 : 0);
    out.number(std::uint64_t(examinationEnd_));
    field_->save(out);
    if (phase_ == Phase::running) return;
    if (phase_ == Phase::onset) onset_->save(out);
    else replay_->save(out);
    for (std::int64_t value : {result_.moves, result_.cells, result_.width, result_.height}) out.number(std::uint64_t(value));
    out.number(result_.fingerprint);
}

bool RuleCensus::restore(ByteReader& in) {
    const bool sameRule = in.bytes(maxRuleText) == rule_;
    const std::int64_t phase = in.number(0, 2);
    const std::int64_t end = in.number(firstExamination, std::int64_t(1) << 62);
    if (in.failed() || !sameRule || !field_ || !field_->restore(in)) return false;
    bool scheduled = end <= steadySpacing ? (end & (end - 1)) == 0 : end % steadySpacing == 0;
    const std::int64_t target = std::min(end, limits_.moves);
    const std::int64_t logFrom = std::max(intervalStart(end), target - loggedMoves(target));
    examinationEnd_ = end;
    if (phase == 0) {
        phase_ = Phase::running;
        const std::int64_t moves = field_->moves();
        return scheduled && moves >= intervalStart(end) && moves <= logFrom && !in.failed();
    }
    // An onset is looked for: by undoing a letter rule's moves, or by running a turmite again.
    if (phase != (field_->letterRule() ? 1 : 2)) return false;
    bool searching = false;
    if (phase == 1) {
        onset_ = std::make_unique<OnsetSearch>();
        searching = onset_->restore(in) && !onset_->done() && onset_->nextMove() + 1 == field_->moves();
    } else {
        replay_ = std::make_unique<ReplayOnsetSearch>();
        searching = replay_->restore(in) && !replay_->done() && replay_->fed() == field_->moves();
    }
    for (std::int64_t* value : {&result_.moves, &result_.cells, &result_.width, &result_.height})
        *value = in.number(1, std::int64_t(1) << 62);
    result_.fingerprint = in.number();
    phase_ = phase == 1 ? Phase::onset : Phase::replay;
    return scheduled && searching && !in.failed() && result_.moves <= limits_.moves;
}

// Version 2: a field's internal state and a proven census's fingerprint, and the second run of a
// turmite.
std::string censusStateVersion() { return "census state 2, pages " + UnboundedField::packingName(); }

CensusResult censusRule(std::string_view rule, const CensusLimits& limits, CensusWatch* watch,
                        const CensusFieldSink* atEnd, const CensusStart& start) {
    RuleCensus census(rule, limits, start);
    while (census.run(watch, atEnd) == RuleCensus::Outcome::parked) {}
    return census.result();
}

}  // namespace virn
