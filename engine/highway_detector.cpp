// The highway detector: the candidate period from the latest moves, the proof that the motion
// repeats forever, and the onset found by a second run.
//
// Why a passed proof means forever. Write pos(m), h(m) and F_m for the ant's position, its
// heading and the field before move m; n for the count of states. Every move reads one cell,
// turns by the letter of its state, advances that cell's state by 1 modulo n, and steps one cell
// in the new heading. Let P be the candidate period, M the present move, d = pos(M) - pos(M - P),
// and V the cells visited by moves M - P .. M - 1, each v(c) times. The proof checks:
//   (a) h(M) = h(M - P);
//   (b) for every c in V: F_M(c + d) = F_{M-P}(c), where F_{M-P}(c) = F_M(c) - v(c) modulo n,
//       because the last period advanced c exactly v(c) times;
//   (c) for every c in V with c + d not in V, and every k >= 1: c + kd is not in V and
//       F_M(c + kd) = 0. No cell outside the field's box was ever visited, so those are all 0 and
//       none is in V: the ray is followed until it is past the box along an axis that d moves
//       on, from where it never comes back.
// Then the next period repeats the last one shifted by d. By induction on i = 0 .. P: pos(M + i) =
// pos(M - P + i) + d, h(M + i) = h(M - P + i), and F_{M+i}(c + d) = F_{M-P+i}(c) for c in V: the
// ant reads at move M + i the cell pos(M - P + i) + d, whose state equals what move M - P + i read;
// so it turns and steps alike and writes the same state into the shifted cell, and every other
// cell of V + d is left alone as its partner in V was. So the cells visited in the next period
// are V + d, and (a), (b), (c) hold again at M + P with V + d:
//   (a) from i = P;
//   (b) for c + d in V: F_{M+P}(c + 2d) = F_M(c + d) is the induction's last line. For c + d not
//       in V: c + 2d is not in V + d, so the period left it alone, F_{M+P}(c + 2d) = F_M(c + 2d) =
//       0 by (c); and F_M(c + d) = 0 by (c) too;
//   (c) for c + d in V + d with c + 2d not in V + d, so c + d not in V: by (c) no c + kd is in V,
//       so no c + (k + 1)d is in V + d, the period left those cells alone, and they are still 0.
// So the motion repeats every P moves forever: pos(m + P) = pos(m) + d for every m >= M - P. With
// d = 0 the same argument shows a trap (the ant, its heading and the cells of V come back after P
// moves; (c) is empty).
//
// The smallest period. The headings moved in from M - P on repeat with P; their smallest period
// p divides P (two periods of an endless sequence give their gcd), so it is the smallest divisor
// of P under which the last P headings repeat cyclically, and the drift of p moves is the sum of
// their steps. The onset is then the move after the last m < M - P where pos(m + p) - pos(m) is not
// that drift, found by running the ant again from move 0.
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
int HighwayDetector::smallestPeriod(const std::uint8_t* steps, int count, int& stretch) {
    border_.resize(std::size_t(count));
    auto at = [&](int i) { return steps[count - 1 - i]; };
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

// Checks (a), (b) and (c) of the argument above for the last `period` of the moves.
bool HighwayDetector::proveRepeat(const std::uint8_t* steps, int count, int period, GridPoint end, GridPoint drift,
                                  const FieldView& field) {
    if (period + 1 > count || steps[count - 1] != steps[count - 1 - period]) return false;  // (a)
    std::size_t size = 64;
    while (size < std::size_t(period) * 2) size *= 2;
    visits_.assign(size, Visit{});
    cells_.clear();
    GridPoint at{-drift.x, -drift.y};  // relative to `end`
    for (int i = count - period; i < count; ++i) {
        Visit* visit = visitOf(at);
        if (visit->visits++ == 0) visit->key = keyOf(at), cells_.push_back(at);
        at = stepped(at, steps[i]);
    }
    const int n = field.states();
    auto absolute = [&](GridPoint r) { return GridPoint{end.x + r.x, end.y + r.y}; };
    for (const GridPoint& c : cells_) {  // (b)
        const int before = int((field.state(absolute(c)) - std::int64_t(visitOf(c)->visits) % n + n) % n);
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

Highway HighwayDetector::examine(const std::uint8_t* steps, int count, std::int64_t endMove, GridPoint end,
                                 const FieldView& field) {
    Highway result;
    count = std::min<std::int64_t>({count, maxWindow, endMove});
    if (count < 3) return result;
    int stretch = 0;
    const int candidate = smallestPeriod(steps, count, stretch);
    if (candidate == 0) return result;
    for (int multiple = 1; multiple <= maxPeriodMultiple; ++multiple) {
        const int period = candidate * multiple;
        if (period + 1 > stretch) break;
        const GridPoint drift = sumOfSteps(steps + count - period, period);
        if (!proveRepeat(steps, count, period, end, drift, field)) continue;
        const std::uint8_t* cycle = steps + count - period;
        for (int p = 1; p <= period; ++p) {
            if (period % p != 0) continue;
            bool repeats = true;
            for (int i = 0; i < period && repeats; ++i) repeats = cycle[i] == cycle[(i + p) % period];
            if (!repeats) continue;
            const GridPoint d = sumOfSteps(cycle, p);
            return Highway{true, p, d.x, d.y, endMove - period};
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

}  // namespace virn
