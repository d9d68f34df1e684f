// The census of one rule: the ant runs on the unbounded field at full speed between examinations,
// which log a stretch of its headings (and a turmite's reads) for the highway detector; a proven
// highway is run again from the start to find its onset.
#include "engine/rule_census.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/cycle_fingerprint.h"
#include "engine/highway_detector.h"
#include "engine/unbounded_field.h"

namespace virn {

static_assert(censusMaxPeriod == HighwayDetector::maxPeriod);

namespace {

// Moves between looks at the watch: a few milliseconds of work.
constexpr std::int64_t watchChunk = std::int64_t(1) << 22;
// The examinations end at moves 2^10, 2^11, ... and at the move limit, each logging the moves
// since half its end, at most the detector's window: a few per cent of the moves are logged.
constexpr std::int64_t firstExamination = 1024;

class FieldOfCensus final : public FieldView {
public:
    explicit FieldOfCensus(const UnboundedField& field) : field_(field) {}
    int states() const override { return field_.states(); }
    int state(GridPoint p) const override { return field_.state(p); }
    GridBox box() const override { return field_.pageBox(); }

private:
    const UnboundedField& field_;
};

enum class Progress { done, stopped, tooBig };

// Moves the ant to move `target`, logging the moves from `logFrom` on into log[move - logFrom]
// and, with `reads`, what they read into reads[move - logFrom].
Progress runTo(UnboundedField& field, std::int64_t& moves, std::int64_t target, std::uint8_t* log,
               std::int64_t logFrom, CensusWatch* watch, std::uint8_t* reads = nullptr) {
    while (moves < target) {
        std::int64_t goal = std::min(target, moves + watchChunk);
        if (log && moves < logFrom) goal = std::min(goal, logFrom);
        const bool logging = log && moves >= logFrom;
        const std::int64_t made = field.move(goal - moves, logging ? log + (moves - logFrom) : nullptr,
                                             logging && reads ? reads + (moves - logFrom) : nullptr);
        moves += made;
        if (watch) watch->moves.fetch_add(made, std::memory_order_relaxed);
        if (field.outOfMemory()) return Progress::tooBig;
        if (watch && watch->stop.load(std::memory_order_relaxed)) return Progress::stopped;
    }
    return Progress::done;
}

// The second run, from move 0, that finds where the proven highway began.
Progress findOnset(UnboundedField& field, const Highway& highway, std::int64_t& onset, CensusWatch* watch) {
    field.restart();
    OnsetSearch search(highway);
    std::vector<std::uint8_t> steps(std::size_t(1) << 16);
    std::int64_t moves = 0;
    while (moves < search.movesNeeded()) {
        const std::int64_t chunk = std::min<std::int64_t>(std::int64_t(steps.size()), search.movesNeeded() - moves);
        const std::int64_t start = moves;
        const Progress progress = runTo(field, moves, start + chunk, steps.data(), start, watch);
        search.feed(steps.data(), moves - start);
        if (progress != Progress::done) return progress;
    }
    onset = search.onset();
    return Progress::done;
}

// What each of the last `count` logged moves of a letter rule read: walking back from the field
// now, a cell's state before a move is its state now less the visits from that move on.
void lettersRead(const UnboundedField& field, const std::uint8_t* steps, std::int64_t count, std::uint8_t* reads) {
    std::unordered_map<std::uint64_t, int> visits;
    GridPoint at = field.position();
    const int n = field.states();
    for (std::int64_t i = count - 1; i >= 0; --i) {
        at = {at.x - headingStepX[steps[i]], at.y - headingStepY[steps[i]]};
        const int later = ++visits[std::uint64_t(at.x) << 32 ^ std::uint32_t(at.y)];
        reads[i] = std::uint8_t((field.state(at) - later % n + n) % n);
    }
}

// The fingerprint of the motion the last `repeat` logged moves repeat: what each move read in
// which internal state, and so wrote and turned.
std::uint64_t fingerprintOf(const UnboundedField& field, const std::uint8_t* steps, std::uint8_t* reads,
                            std::int64_t count, std::int64_t repeat) {
    steps += count - repeat, reads += count - repeat;
    if (field.letterRule()) lettersRead(field, steps, repeat, reads);
    std::vector<std::uint16_t> symbols(static_cast<std::size_t>(repeat));
    for (std::int64_t i = 0; i < repeat; ++i) {
        const int state = reads[i] >> 4, colour = reads[i] & 15;
        const TurmiteMove& m = field.turmite().at(state, colour);
        symbols[std::size_t(i)] = moveSymbol(state, colour, m.write, m.turn);
    }
    return cycleFingerprint(symbols.data(), repeat);
}

void describeField(const UnboundedField& field, std::int64_t moves, CensusResult& result) {
    const UnboundedField::Visited visited = field.visited();
    result.moves = moves;
    result.cells = visited.cells;
    result.width = visited.box.right - visited.box.left + 1;
    result.height = visited.box.bottom - visited.box.top + 1;
}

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

bool censusTable(std::string_view rule, Turmite& table) {
    std::string error;
    if (looksLikeTurmite(rule)) return parseTurmite(rule, table, error);
    if (!UnboundedField::validRule(rule)) return false;
    table = letterTurmite(rule);
    return true;
}

CensusResult censusRule(std::string_view rule, const CensusLimits& limits, CensusWatch* watch,
                        const CensusFieldSink* atEnd, const CensusStart& start) {
    CensusResult result;
    Turmite table;
    if (!censusTable(rule, table)) return result;
    UnboundedField field(table, limits.memoryBytes, start.square);
    if (field.outOfMemory()) {  // not even the first pages: the ant stands on its start cell
        result.kind = CensusClass::tooBig;
        result.cells = result.width = result.height = 1;
        return result;
    }
    HighwayDetector detector;
    std::vector<std::uint8_t> log(HighwayDetector::maxWindow);
    // What a turmite read is logged beside its headings; a letter rule's is worked out when needed.
    std::vector<std::uint8_t> reads(field.letterRule() && !start.fingerprint ? 0 : HighwayDetector::maxWindow);
    std::uint8_t* const logReads = field.letterRule() ? nullptr : reads.data();
    std::int64_t moves = 0;
    for (std::int64_t end = firstExamination;; end *= 2) {
        const std::int64_t target = std::min(end, std::max<std::int64_t>(limits.moves, 0));
        const std::int64_t logFrom = std::max(moves, target - std::min<std::int64_t>(HighwayDetector::maxWindow, target / 2));
        const Progress progress = runTo(field, moves, target, log.data(), logFrom, watch, logReads);
        const bool last = progress != Progress::done || target == limits.moves || target <= 0;
        const TurmiteMoves turmite{logReads, field.internalState()};
        const int logged = int(target - logFrom);
        const Highway highway = progress != Progress::done
                                    ? Highway{}
                                    : detector.examine(log.data(), logged, target, field.position(),
                                                       FieldOfCensus(field), logReads ? &turmite : nullptr);
        if (!last && !highway.proven) continue;
        describeField(field, moves, result);  // before a second run takes the field back to the start
        if (progress == Progress::stopped) return result.stopped = true, result;
        if (atEnd && *atEnd) (*atEnd)(field, result);
        if (progress == Progress::tooBig) return result.kind = CensusClass::tooBig, result;
        if (highway.proven) {
            if (start.fingerprint) result.fingerprint = fingerprintOf(field, log.data(), reads.data(), logged, highway.repeat);
            std::int64_t onset = 0;
            // The second run enters only pages the first one made, so only a stop ends it early.
            if (findOnset(field, highway, onset, watch) != Progress::done) return result.stopped = true, result;
            result.kind = highway.dx == 0 && highway.dy == 0 ? CensusClass::trap : CensusClass::highway;
            result.period = highway.period, result.dx = highway.dx, result.dy = highway.dy, result.onset = onset;
        }
        return result;
    }
}

}  // namespace virn
