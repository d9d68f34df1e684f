// The census of one rule: the ant runs on the unbounded field at full speed between examinations,
// which log a stretch of its headings for the highway detector; a proven highway is run again from
// the start to find its onset.
#include "engine/rule_census.h"

#include <algorithm>
#include <vector>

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

// Moves the ant to move `target`, logging the moves from `logFrom` on into log[move - logFrom].
Progress runTo(UnboundedField& field, std::int64_t& moves, std::int64_t target, std::uint8_t* log,
               std::int64_t logFrom, CensusWatch* watch) {
    while (moves < target) {
        std::int64_t goal = std::min(target, moves + watchChunk);
        if (log && moves < logFrom) goal = std::min(goal, logFrom);
        const bool logging = log && moves >= logFrom;
        const std::int64_t made = field.move(goal - moves, logging ? log + (moves - logFrom) : nullptr);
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

CensusResult censusRule(std::string_view rule, const CensusLimits& limits, CensusWatch* watch,
                        const CensusFieldSink* atEnd) {
    CensusResult result;
    if (!UnboundedField::validRule(rule)) return result;
    UnboundedField field(rule, limits.memoryBytes);
    if (field.outOfMemory()) {  // not even the first page: the ant stands on its start cell
        result.kind = CensusClass::tooBig;
        result.cells = result.width = result.height = 1;
        return result;
    }
    HighwayDetector detector;
    std::vector<std::uint8_t> log(HighwayDetector::maxWindow);
    std::int64_t moves = 0;
    for (std::int64_t end = firstExamination;; end *= 2) {
        const std::int64_t target = std::min(end, std::max<std::int64_t>(limits.moves, 0));
        const std::int64_t logFrom = std::max(moves, target - std::min<std::int64_t>(HighwayDetector::maxWindow, target / 2));
        const Progress progress = runTo(field, moves, target, log.data(), logFrom, watch);
        const bool last = progress != Progress::done || target == limits.moves || target <= 0;
        const Highway highway = progress != Progress::done
                                    ? Highway{}
                                    : detector.examine(log.data(), int(target - logFrom), target, field.position(),
                                                       FieldOfCensus(field));
        if (!last && !highway.proven) continue;
        describeField(field, moves, result);  // before a second run takes the field back to the start
        if (progress == Progress::stopped) return result.stopped = true, result;
        if (atEnd && *atEnd) (*atEnd)(field, result);
        if (progress == Progress::tooBig) return result.kind = CensusClass::tooBig, result;
        if (highway.proven) {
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
