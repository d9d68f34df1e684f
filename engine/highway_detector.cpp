// The highway detector: the candidate period from the latest moves, the proof that the motion
// repeats forever, and the onset found by a second run.
//
// Why a passed proof means forever. Write pos(m), h(m), q(m) and F_m for the ant's position, its
// heading, its internal state and the field before move m. Every move reads the state c of one
// cell and, from c and q alone, writes a state into that cell, turns, takes its next internal
// state and steps one cell in the new heading. A letter rule of n states is the ant with one
// internal state (q is always 0) that writes c + 1 modulo n; a turmite's table may write any state
// and go into any internal state. Let P be the candidate period, M the present move, d = pos(M) -
// pos(M - P), and V the cells visited by moves M - P .. M - 1, each v(c) times. The proof checks:
//   (a) h(M) = h(M - P) and q(M) = q(M - P);
//   (b) for every c in V: F_M(c + d) = F_{M-P}(c). For a letter rule F_{M-P}(c) = F_M(c) - v(c)
//       modulo n, because the last period advanced c exactly v(c) times. For a turmite it is the
//       state that the first of those visits read, kept in the log of the moves: no other move of
//       the period touched c before it;
//   (c) for every c in V with c + d not in V, and every k >= 1: c + kd is not in V and
//       F_M(c + kd) = 0. No cell outside the field's box holds anything but 0 or was ever
//       visited, so those are all 0 and none is in V: the ray is followed until it is past the
//       box along an axis that d moves on, from where it never comes back.
// Then the next period repeats the last one shifted by d. By induction on i = 0 .. P: pos(M + i) =
// pos(M - P + i) + d, h(M + i) = h(M - P + i), q(M + i) = q(M - P + i), and F_{M+i}(c + d) =
// F_{M-P+i}(c) for c in V: the ant reads at move M + i the cell pos(M - P + i) + d, whose state
// equals what move M - P + i read, in the same internal state; so it writes, turns, changes
// internal state and steps alike, writing the same state into the shifted cell, and every other
// cell of V + d is left alone as its partner in V was. (Nothing here depends on what a move writes,
// only on its being decided by c and q.) So the cells visited in the next period are V + d, and
// (a), (b), (c) hold again at M + P with V + d:
//   (a) from i = P;
//   (b) for c + d in V: F_{M+P}(c + 2d) = F_M(c + d) is the induction's last line. For c + d not
//       in V: c + 2d is not in V + d, so the period left it alone, F_{M+P}(c + 2d) = F_M(c + 2d) =
//       0 by (c); and F_M(c + d) = 0 by (c) too;
//   (c) for c + d in V + d with c + 2d not in V + d, so c + d not in V: by (c) no c + kd is in V,
//       so no c + (k + 1)d is in V + d, the period left those cells alone, and they are still 0.
// So the motion repeats every P moves forever: pos(m + P) = pos(m) + d for every m >= M - P. With
// d = 0 the same argument shows a trap (the ant, its heading, its internal state and the cells of
// V come back after P moves; (c) is empty).
//
// The smallest period. The headings moved in from M - P on repeat with P; their smallest period
// p divides P (two periods of an endless sequence give their gcd), so it is the smallest divisor
// of P under which the last P headings repeat cyclically, and the drift of p moves is the sum of
// their steps. The onset is then the move after the last m < M - P where pos(m + p) - pos(m) is not
// that drift, found by running the ant again from move 0.
//
// A turmite's trap. Its period is the fewest moves T after which the whole state (position,
// heading, internal state and field) repeats. From M - P on the state repeats with P, so T divides
// P, and it is the smallest divisor t of P with the state at M equal to that at M - t: the same
// position (the steps of the last t moves sum to 0), the same heading and internal state, and each
// cell that the last t moves visited in the state the first of those visits read (no other cell
// changed). A turmite may merge two states into one, so it can fall into a trap after moves that
// never come back, and its onset is found by a second run like a highway's.
//
// The candidate period of a turmite is looked for in its headings together with what it read in
// which internal state, which repeat with the field: the proof does not rely on how the candidate
// was found.
#include "engine/highway_detector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace virn {

namespace {

// Field periods beyond the motion's: the states an ant reads can repeat only every few periods of
// its path. Trying more multiples could prove more; it can never prove something false.
constexpr int maxPeriodMultiple = 16;

std::uint64_t keyOf(GridPoint relative) {
    return std::uint64_t(std::uint32_t(relative.x)) << 32 | std::uint32_t(relative.y);
}

GridPoint stepped(GridPoint p, std::uint8_t heading, std::int64_t times = 1) {
    return {p.x + headingStepX[heading & 3] * times, p.y + headingStepY[heading & 3] * times};
}

GridPoint sumOfSteps(const std::uint8_t* steps, int count) {
    GridPoint sum;
    for (int i = 0; i < count; ++i) sum = stepped(sum, steps[i]);
    return sum;
}

}  // namespace

// The latest moves read backwards: the smallest period of their first L is L minus the longest
// proper border of that prefix (the prefix function). The stretch chosen is the longest that
// holds its period twice and one move more, since the proof compares the heading a period back.
template <typename Key>
int HighwayDetector::smallestPeriod(const Key* keys, int count, int& stretch) {
    border_.resize(std::size_t(count));
    auto at = [&](int i) { return keys[count - 1 - i]; };
    border_[0] = 0;
    // The smallest period never shrinks as the prefix grows: once it exceeds half the window,
    // no longer prefix can hold it twice.
    int known = 1;
    for (; known < count && known - border_[std::size_t(known - 1)] <= count / 2; ++known) {
        int k = border_[std::size_t(known - 1)];
        while (k > 0 && at(known) != at(k)) k = border_[std::size_t(k - 1)];
        border_[std::size_t(known)] = k + (at(known) == at(k) ? 1 : 0);
    }
    for (int length = known; length >= 3; --length) {
        const int period = length - border_[std::size_t(length - 1)];
        if (length >= 2 * period + 1 && period <= maxPeriod) return stretch = length, period;
    }
    return stretch = 0, 0;
}

HighwayDetector::Visit* HighwayDetector::visitOf(GridPoint relative) {
    const std::uint64_t key = keyOf(relative);
    const std::size_t mask = visits_.size() - 1;
    std::uint64_t h = key * 0x9e3779b97f4a7c15ull;
    for (std::size_t i = (h ^ h >> 31) & mask;; i = (i + 1) & mask) {
        Visit& slot = visits_[i];
        if (slot.visits == 0 || slot.key == key) return &slot;
    }
}

// The distinct cells the last `period` moves visit, relative to `end`, the first at `first`, with
// their visits and, for a turmite, the colour the first visit of each read: its colour a period
// before the end, since no other move of the period touched it before.
int HighwayDetector::listVisits(const std::uint8_t* steps, int count, int period, GridPoint first,
                                const TurmiteMoves* turmite) {
    std::size_t size = 64;
    while (size < std::size_t(period) * 2) size *= 2;
    visits_.assign(size, Visit{});
    cells_.clear();
    GridPoint at = first;
    for (int i = count - period; i < count; ++i) {
        Visit* visit = visitOf(at);
        if (visit->visits++ == 0) {
            visit->key = keyOf(at);
            visit->firstRead = turmite ? turmite->reads[i] & 15 : 0;
            cells_.push_back(at);
        }
        at = stepped(at, steps[i]);
    }
    return int(cells_.size());
}

// Checks (a), (b) and (c) of the argument above for the last `period` of the moves.
bool HighwayDetector::proveRepeat(const std::uint8_t* steps, int count, int period, GridPoint end, GridPoint drift,
                                  const FieldView& field, const TurmiteMoves* turmite) {
    if (period + 1 > count || steps[count - 1] != steps[count - 1 - period]) return false;  // (a)
    if (turmite && turmite->reads[count - period] >> 4 != turmite->stateNow) return false;  // (a), the state
    listVisits(steps, count, period, {-drift.x, -drift.y}, turmite);
    const int n = field.states();
    auto absolute = [&](GridPoint r) { return GridPoint{end.x + r.x, end.y + r.y}; };
    for (const GridPoint& c : cells_) {  // (b)
        const Visit& visit = *visitOf(c);
        const int before =
            turmite ? visit.firstRead : int((field.state(absolute(c)) - std::int64_t(visit.visits) % n + n) % n);
        if (field.state(absolute({c.x + drift.x, c.y + drift.y})) != before) return false;
    }
    if (drift.x == 0 && drift.y == 0) return true;
    const GridBox box = field.box();
    std::int64_t budget = std::int64_t(period) * 64 + 65536;  // beyond it: no proof this time
    // Past the box along an axis the drift moves on, the ray never comes back into it.
    auto beyond = [&](GridPoint q) {
        return (drift.x > 0 && q.x > box.right) || (drift.x < 0 && q.x < box.left) ||
               (drift.y > 0 && q.y > box.bottom) || (drift.y < 0 && q.y < box.top);
    };
    auto inVisits = [&](GridPoint r) {
        return std::abs(r.x) <= period + 1 && std::abs(r.y) <= period + 1 && visitOf(r)->visits != 0;
    };
    for (const GridPoint& c : cells_) {  // (c)
        GridPoint q{c.x + drift.x, c.y + drift.y};
        if (inVisits(q)) continue;
        for (; !beyond(absolute(q)); q = {q.x + drift.x, q.y + drift.y}) {
            if (--budget < 0 || inVisits(q)) return false;
            if (box.contains(absolute(q)) && field.state(absolute(q)) != 0) return false;
        }
    }
    return true;
}

// A turmite's repeat without drift over `period` moves: the fewest moves t, a divisor of it, after
// which everything is as t moves before, which (a) and (b) with t for the period check.
int HighwayDetector::trapPeriod(const std::uint8_t* steps, int count, int period, GridPoint end,
                                const FieldView& field, const TurmiteMoves& turmite) {
    for (int t = 1; t < period; ++t) {
        if (period % t != 0 || sumOfSteps(steps + count - t, t) != GridPoint{}) continue;
        if (steps[count - 1] != steps[count - 1 - t] || turmite.reads[count - t] >> 4 != turmite.stateNow) continue;
        listVisits(steps, count, t, {}, &turmite);
        if (std::all_of(cells_.begin(), cells_.end(), [&](const GridPoint& c) {
                return field.state({end.x + c.x, end.y + c.y}) == visitOf(c)->firstRead;
            }))
            return t;
    }
    return period;
}

Highway HighwayDetector::examine(const std::uint8_t* steps, int count, std::int64_t endMove, GridPoint end,
                                 const FieldView& field, const TurmiteMoves* turmite) {
    Highway result;
    count = std::min<std::int64_t>({count, maxWindow, endMove});
    if (count < 3) return result;
    int stretch = 0, candidate = 0;
    if (turmite) {
        // What a turmite reads repeats with the field, so its period is looked for in both.
        keys_.resize(std::size_t(count));
        for (int i = 0; i < count; ++i) keys_[std::size_t(i)] = std::uint16_t(steps[i] | turmite->reads[i] << 2);
        candidate = smallestPeriod(keys_.data(), count, stretch);
    } else {
        candidate = smallestPeriod(steps, count, stretch);
    }
    if (candidate == 0) return result;
    for (int multiple = 1; multiple <= maxPeriodMultiple; ++multiple) {
        const int period = candidate * multiple;
        if (period + 1 > stretch) break;
        const GridPoint drift = sumOfSteps(steps + count - period, period);
        if (!proveRepeat(steps, count, period, end, drift, field, turmite)) continue;
        const std::uint8_t* cycle = steps + count - period;
        for (int p = 1; p <= period; ++p) {
            if (period % p != 0) continue;
            bool repeats = true;
            for (int i = 0; i < period && repeats; ++i) repeats = cycle[i] == cycle[(i + p) % period];
            if (!repeats) continue;
            const GridPoint d = sumOfSteps(cycle, p);
            if (turmite && d == GridPoint{}) p = trapPeriod(steps, count, period, end, field, *turmite);
            return Highway{true, p, d.x, d.y, endMove - period, period};
        }
    }
    return result;
}

OnsetSearch::OnsetSearch(const Highway& highway, std::int64_t fromMove)
    : highway_(highway), ring_(std::size_t(highway.period), 0), next_(fromMove - 1) {}

void OnsetSearch::feed(const std::uint8_t* steps, std::int64_t count) {
    const std::int64_t period = highway_.period;
    for (std::int64_t i = 0; i < count && !done_; ++i, --next_, ++fed_) {
        std::uint8_t& slot = ring_[std::size_t(next_ % period)];
        if (fed_ >= period) spanX_ -= headingStepX[slot], spanY_ -= headingStepY[slot];
        slot = steps[i];
        spanX_ += headingStepX[slot], spanY_ += headingStepY[slot];
        // The span is now pos(next_ + period) - pos(next_): the relation at m = next_.
        if (fed_ + 1 >= period && (spanX_ != highway_.dx || spanY_ != highway_.dy)) done_ = true, onset_ = next_ + 1;
        else if (next_ == 0) done_ = true, onset_ = 0;
    }
}

void OnsetSearch::save(ByteWriter& out) const {
    out.number(std::uint64_t(highway_.period));
    out.signedNumber(highway_.dx);
    out.signedNumber(highway_.dy);
    out.number(std::uint64_t(highway_.from));
    out.number(std::uint64_t(next_));
    out.number(std::uint64_t(fed_));
    out.bytes(ring_.data(), ring_.size());
}

bool OnsetSearch::restore(ByteReader& in) {
    Highway highway{true, in.number(1, HighwayDetector::maxPeriod), in.signedNumber(), in.signedNumber(), 0};
    highway.from = in.number(0, std::int64_t(1) << 62);
    const std::int64_t next = in.number(1, std::int64_t(1) << 62), fed = in.number(0, std::int64_t(1) << 62);
    const std::string_view ring = in.bytes(std::size_t(highway.period));
    const std::int64_t p = highway.period;
    if (in.failed() || std::int64_t(ring.size()) != p || highway.dx > p || highway.dx < -p || highway.dy > p ||
        highway.dy < -p)
        return false;
    *this = OnsetSearch(highway, next + 1);
    std::memcpy(ring_.data(), ring.data(), ring.size());
    fed_ = fed;
    // The span of the latest `period` headings fed, from the ring.
    for (std::int64_t m = next_ + 1; m <= next_ + std::min(fed_, highway.period); ++m) {
        const std::uint8_t h = ring_[std::size_t(m % highway.period)];
        if (h > 3) return false;
        spanX_ += headingStepX[h], spanY_ += headingStepY[h];
    }
    return true;
}

ReplayOnsetSearch::ReplayOnsetSearch(const Highway& highway)
    : highway_(highway), ring_(std::size_t(highway.period), 0) {}

void ReplayOnsetSearch::feed(const std::uint8_t* steps, std::int64_t count) {
    const std::int64_t period = highway_.period;
    count = std::min(count, highway_.from + period - fed_);
    for (std::int64_t i = 0; i < count; ++i, ++fed_) {
        std::uint8_t& oldest = ring_[next_];
        if (++next_ == ring_.size()) next_ = 0;
        if (fed_ >= period) spanX_ -= headingStepX[oldest], spanY_ -= headingStepY[oldest];
        oldest = steps[i];
        spanX_ += headingStepX[oldest], spanY_ += headingStepY[oldest];
        // The span is now pos(fed_ + 1) - pos(fed_ + 1 - period), the relation at m = fed_ + 1 - period.
        if (fed_ + 1 >= period && (spanX_ != highway_.dx || spanY_ != highway_.dy)) lastMismatch_ = fed_ + 1 - period;
    }
}

void ReplayOnsetSearch::save(ByteWriter& out) const {
    out.number(std::uint64_t(highway_.period));
    out.signedNumber(highway_.dx);
    out.signedNumber(highway_.dy);
    out.number(std::uint64_t(highway_.from));
    out.number(std::uint64_t(fed_));
    out.number(std::uint64_t(lastMismatch_ + 1));
    out.number(next_);
    out.bytes(ring_.data(), ring_.size());
}

bool ReplayOnsetSearch::restore(ByteReader& in) {
    Highway highway{true, in.number(1, HighwayDetector::maxPeriod), in.signedNumber(), in.signedNumber(), 0};
    highway.from = in.number(0, std::int64_t(1) << 62);
    const std::int64_t fed = in.number(0, highway.from + highway.period), onset = in.number(0, fed);
    const std::int64_t next = in.number(0, highway.period - 1);
    const std::string_view ring = in.bytes(std::size_t(highway.period));
    const std::int64_t p = highway.period;
    if (in.failed() || std::int64_t(ring.size()) != p || highway.dx > p || highway.dx < -p || highway.dy > p ||
        highway.dy < -p || next != fed % p)
        return false;
    *this = ReplayOnsetSearch(highway);
    std::memcpy(ring_.data(), ring.data(), ring.size());
    fed_ = fed, lastMismatch_ = onset - 1, next_ = std::size_t(next);
    // The span of the latest `period` headings fed, from the ring.
    for (std::int64_t k = 0; k < std::min(fed_, p); ++k) {
        const std::uint8_t h = ring_[std::size_t((next + p - 1 - k) % p)];
        if (h > 3) return false;
        spanX_ += headingStepX[h], spanY_ += headingStepY[h];
    }
    return true;
}

}  // namespace virn
