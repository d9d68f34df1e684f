// The highway watch: the ant's moves undone on a copy of the screen to recover its latest
// headings, the detector's proof, the onset found further back, and the first wrap ahead.
//
// Why the loop is left alone. The one-ant loop is a chain of dependent loads; any work per move
// would lengthen it. The ant's move is reversible instead (MoveUndo), so a check between chunks
// recovers the headings of the latest moves from the field and the ant as they stand, at a cost
// in proportion to the moves undone and not to the moves made. The checks are spaced so that
// they take about 1/64 of the loop's time at whatever speed it runs.
//
// Why a proof holds on the arena until the wall. Lay the arena's interior on an unbounded grid
// whose other cells are 0 and were never visited. The moves of the window wrapped nowhere (the
// undoing stops at a wrap), so on that grid an ant from the same cell, heading and field makes
// the same moves, and the detector's proof says that it repeats forever. The ant on the arena
// makes the moves of that ant until the first one that steps onto a border line, which is the
// first wrap; firstWrapAhead finds it from one period of the motion.
#include "engine/highway_watch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

namespace virn {

namespace {

constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
// The checks' share of the loop's time is about 1 / checkSpacing.
constexpr double checkSpacing = 64;

bool insideInterior(const Arena& a, std::int64_t x, std::int64_t y) {
    return x > a.left && x < a.right && y > a.top && y < a.bottom;
}

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The screen's arena as the detector reads it: each cell the state the ant would read there, and
// every cell beyond the interior 0 and never visited (the grid the arena is laid on, above).
class ArenaView : public FieldView {
public:
    ArenaView(const Screen& screen, const Arena& arena, int states, int shift)
        : screen_(screen), arena_(arena), states_(states), shift_(shift) {}
    int states() const override { return states_; }
    int state(GridPoint p) const override {
        if (!insideInterior(arena_, p.x, p.y)) return 0;
        const int s = colourState(screen_.pixel(int(p.x), int(p.y)), shift_);
        return s >= states_ ? 0 : s;
    }
    GridBox box() const override { return {arena_.left + 1, arena_.top + 1, arena_.right - 1, arena_.bottom - 1}; }

private:
    const Screen& screen_;
    const Arena& arena_;
    int states_, shift_;
};

// Of a ray v + k * dv (k >= 0) the first k that is on or beyond a border line lo or hi.
std::int64_t firstOutside(std::int64_t v, std::int64_t dv, std::int64_t lo, std::int64_t hi) {
    if (v <= lo || v >= hi) return 0;
    if (dv > 0) return (hi - v + dv - 1) / dv;
    if (dv < 0) return (v - lo - dv - 1) / -dv;
    return never;
}

// A field of one long step cycle with a kink, twice: it makes the detector take its tables to
// the largest size a window can ask for, so that no check allocates.
class EmptyView : public FieldView {
public:
    int states() const override { return 2; }
    int state(GridPoint) const override { return 0; }
    GridBox box() const override { return {}; }
};

void warmUp(HighwayDetector& detector, std::vector<std::uint8_t>& steps) {
    const int cycle = HighwayWatch::window / 2 - 1;
    for (int i = 0; i < HighwayWatch::window; ++i) {
        const int fromEnd = HighwayWatch::window - 1 - i;
        steps[std::size_t(i)] = fromEnd % cycle == 0 ? 0 : 1;
    }
    detector.examine(steps.data(), HighwayWatch::window, HighwayWatch::window, {}, EmptyView{});
}

}  // namespace

MoveUndo::MoveUndo(const char* rule, int states, int shift) {
    for (int colour = 0; colour < 256; ++colour) {
        int s = colourState(colour, shift);
        if (s >= states) s = 0;
        s = (s + states - 1) % states;
        entry_[colour] = std::uint8_t(stateColour(s, shift) | ((4 - turnOfLetter(rule[s])) & 3) << 4);
    }
}

long MoveUndo::undo(Ant& ant, std::uint8_t* pixels, int width, const Arena& a, long count,
                    std::uint8_t* headingsEnd) const {
    int x = ant.x, y = ant.y, h = ant.heading & 3;
    long done = 0;
    for (; done < count; ++done) {
        const int px = x - headingStepX[h], py = y - headingStepY[h];
        if (px <= a.left || px >= a.right || py <= a.top || py >= a.bottom) break;
        std::uint8_t& cell = pixels[std::ptrdiff_t(py) * width + px];
        const unsigned e = entry_[cell];
        headingsEnd[-1 - done] = std::uint8_t(h);
        cell = std::uint8_t(e & 15);
        h = (h + int(e >> 4)) & 3;
        x = px;
        y = py;
    }
    ant = Ant{x, y, h};
    return done;
}

HighwayWatch::HighwayWatch(ProgramState& state, const StepPlan& plan, const Screen& screen, std::int64_t searchSlice)
    : state_(state), screen_(screen), arena_(plan.arena), searchSlice_(searchSlice) {
    clearNote();
    nextEvent_ = never;
    if (!state.highwayNote.watching || plan.antCount != 1 || !antsInArena(plan) || state.cleanserInterval != 0) return;
    states_ = std::min<int>(plan.stateCounts[1], int(plan.rules[1].size()));
    shift_ = plan.shift;
    if (states_ < 1) return;
    // Undoing reads a state back from its colour: every state must keep a colour of its own.
    for (int s = 0; s < states_; ++s)
        if (colourState(stateColour(s, shift_), shift_) != s) return;
    active_ = true;
    undo_ = MoveUndo(plan.rules[1].data(), states_, shift_);
    std::shared_ptr<HighwayWatchBuffers>& kept = state.highwayNote.buffers;
    if (!kept) {
        kept = std::make_shared<HighwayWatchBuffers>();
        kept->ring.assign(window, 0);
        warmUp(kept->detector, kept->ring);
    }
    kept->scratch.resize(std::size_t(screen.width()) * std::size_t(screen.height()));
    scratch_ = kept->scratch.data();
    ring_ = kept->ring.data();
    detector_ = &kept->detector;
    speedChanged();
}

HighwayWatch::~HighwayWatch() { clearNote(); }

void HighwayWatch::clearNote() {
    state_.highwayNote.text[0] = 0;
    highway_ = Highway{};
    searching_ = false;
    wallMove_ = never;
}

void HighwayWatch::speedChanged() {
    if (!active_) return;
    lastCheckMove_ = state_.runIterations;
    lastCheckEnd_ = secondsNow();
    nextCheck_ = lastCheckMove_ + firstCheckAfter;
    schedule();
}

void HighwayWatch::schedule() {
    nextEvent_ = active_ ? std::min(nextCheck_, wallMove_ == never ? never : wallMove_ + 1) : never;
}

void HighwayWatch::due() {
    const std::int64_t now = state_.runIterations;
    if (now > wallMove_) clearNote();  // the ant has wrapped at the wall
    if (now >= nextCheck_) {
        const double start = secondsNow();
        check();
        const double end = secondsNow();
        const double since = start - lastCheckEnd_;
        const double movesPerSecond = since > 0 ? double(now - lastCheckMove_) / since : 0;
        const double spacing = std::clamp(movesPerSecond * (end - start) * checkSpacing, double(firstCheckAfter), 1e15);
        nextCheck_ = now + std::int64_t(spacing);
        lastCheckMove_ = now;
        lastCheckEnd_ = end;
    }
    schedule();
}

// Copies the screen and undoes up to a window of moves on the copy; returns how many.
int HighwayWatch::undoWindow(std::int64_t now) {
    const std::size_t cells = std::size_t(screen_.width()) * std::size_t(screen_.height());
    std::copy(screen_.pixels(), screen_.pixels() + cells, scratch_);
    back_ = state_.antTable.ants[1];
    base_ = now;
    const long wanted = long(std::min<std::int64_t>(now, window));
    const long done = undo_.undo(back_, scratch_, screen_.width(), arena_, wanted, ring_ + window);
    undoneTo_ = now - done;
    stopped_ = done < window;  // a wrap, or move 0
    return int(done);
}

bool HighwayWatch::check() {
    if (!active_) return false;
    const bool shown = proveOrSearch();
    schedule();
    return shown;
}

bool HighwayWatch::proveOrSearch() {
    if (searching_) {
        if (searchOnset(searchSlice_)) showNote();
        return state_.highwayNote.text[0] != 0;
    }
    const std::int64_t now = state_.runIterations;
    const int count = undoWindow(now);
    const Ant& ant = state_.antTable.ants[1];
    const Highway found = detector_->examine(ring_ + (window - count), count, now, {ant.x, ant.y},
                                            ArenaView(screen_, arena_, states_, shift_));
    if (!found.proven) {
        clearNote();
        return false;
    }
    const bool shown = state_.highwayNote.text[0] != 0;
    if (shown && found.period == highway_.period && found.dx == highway_.dx && found.dy == highway_.dy) return true;
    clearNote();
    highway_ = found;
    wallMove_ = firstWrapAhead(now);
    // The relation pos(m + period) = pos(m) + drift holds from `from` on; it is tested back from there.
    searching_ = true;
    searchAt_ = found.from - 1;
    spanX_ = found.dx;
    spanY_ = found.dy;
    if (searchOnset(searchSlice_)) showNote();
    return state_.highwayNote.text[0] != 0;
}

// Tests the relation at move searchAt_ and below, undoing moves as their headings are needed:
// the onset is the move after the first one where it fails, after a move that wrapped, or 0.
// False when the budget ran out first (the search goes on at the next check).
bool HighwayWatch::searchOnset(std::int64_t budget) {
    const std::int64_t period = highway_.period;
    for (;; --searchAt_) {
        const std::int64_t m = searchAt_;
        if (m < 0) break;
        if (m < undoneTo_) {
            if (stopped_) break;
            if (budget-- <= 0) return false;
            if (undo_.undo(back_, scratch_, screen_.width(), arena_, 1, slotOf(m) + 1) == 0) {
                stopped_ = true;
                break;
            }
            --undoneTo_;
        }
        // The span moves one back: move m comes in, move m + period goes out.
        const int in = *slotOf(m), out = *slotOf(m + period);
        spanX_ += headingStepX[in] - headingStepX[out];
        spanY_ += headingStepY[in] - headingStepY[out];
        if (spanX_ != highway_.dx || spanY_ != highway_.dy) break;
    }
    highway_.from = searchAt_ + 1;
    searching_ = false;
    return true;
}

void HighwayWatch::showNote() {
    std::snprintf(state_.highwayNote.text, sizeof state_.highwayNote.text,
                  "highway %lld moves, drift %lld %lld, from move %lld",
                  static_cast<long long>(highway_.period), static_cast<long long>(highway_.dx),
                  static_cast<long long>(highway_.dy), static_cast<long long>(highway_.from));
}

// The first move from `now` on that steps onto a border line: the motion repeats the headings of
// the last period, shifted by the drift each period.
std::int64_t HighwayWatch::firstWrapAhead(std::int64_t now) const {
    const Ant& ant = state_.antTable.ants[1];
    const std::int64_t period = highway_.period;
    std::int64_t x = ant.x, y = ant.y, first = never;
    for (std::int64_t i = 0; i < period; ++i) {
        const int h = *slotOf(now - period + i);
        x += headingStepX[h];
        y += headingStepY[h];
        const std::int64_t k = std::min(firstOutside(x, highway_.dx, arena_.left, arena_.right),
                                        firstOutside(y, highway_.dy, arena_.top, arena_.bottom));
        if (k != never) first = std::min(first, now + k * period + i);
    }
    return first;
}

}  // namespace virn
