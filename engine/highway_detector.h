// The highway detector: from the headings of an ant's latest moves and the field it leaves, a
// proof that its motion repeats forever with a period and a drift, and the exact move from which
// it does.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/unbounded_field.h"
#include "platform/byte_stream.h"

namespace virn {

// What the detector reads of a field when it tries a proof: any grid of cells whose states
// advance by one (modulo the count of states) each time the ant leaves them.
class FieldView {
public:
    virtual ~FieldView() = default;
    virtual int states() const = 0;              // the rule's count of states
    virtual int state(GridPoint p) const = 0;    // the state of a cell now
    virtual GridBox box() const = 0;             // no cell outside it was ever visited
};

// A motion proven periodic: for every move m >= from, the position before move m + period is the
// position before move m plus (dx, dy). The period is the smallest such one; drift 0 is a trap.
// `repeat` is the period proven: after it the ant, the cells it visits and (for a turmite) its
// internal state are those of `repeat` moves before, shifted by the drift it makes.
struct Highway {
    bool proven = false;
    std::int64_t period = 0, dx = 0, dy = 0;
    std::int64_t from = 0;
    std::int64_t repeat = 0;
};

// What the detector reads of a turmite's moves besides their headings: for each move the
// internal state the ant was in and the colour it read, as state << 4 | colour, and the ant's
// internal state now. A turmite may write any colour, so that the field a period ago is read
// from these rather than worked out from the field now.
struct TurmiteMoves {
    const std::uint8_t* reads = nullptr;  // reads[i] for the move of steps[i]
    int stateNow = 0;
};

class HighwayDetector {
public:
    // The longest stretch of moves one examination reads, and the longest period it looks for:
    // a period must show twice in the stretch, and once more to its first move.
    static constexpr int maxWindow = 1 << 21;
    static constexpr int maxPeriod = (maxWindow - 1) / 2;

    // Examines the moves endMove - count .. endMove - 1 (count <= maxWindow and <= endMove),
    // steps[i] the heading move endMove - count + i moved in, `end` the ant's position before move
    // endMove and `field` the field at that moment. With `turmite`, the moves are a turmite's
    // and a repeat without drift has for its period the fewest moves after which position,
    // heading, internal state and field all repeat. Proven only with the proof written beside
    // the code; not proven says nothing about the future.
    Highway examine(const std::uint8_t* steps, int count, std::int64_t endMove, GridPoint end, const FieldView& field,
                    const TurmiteMoves* turmite = nullptr);

private:
    struct Visit;
    template <typename Key>
    int smallestPeriod(const Key* keys, int count, int& stretch);
    bool proveRepeat(const std::uint8_t* steps, int count, int period, GridPoint end, GridPoint drift,
                     const FieldView& field, const TurmiteMoves* turmite);
    int listVisits(const std::uint8_t* steps, int count, int period, GridPoint first, const TurmiteMoves* turmite);
    int trapPeriod(const std::uint8_t* steps, int count, int period, GridPoint end, const FieldView& field,
                   const TurmiteMoves& turmite);
    Visit* visitOf(GridPoint relative);

    std::vector<std::int32_t> border_;  // the prefix function over the moves, latest first
    std::vector<std::uint16_t> keys_;    // a turmite's headings with what it read
    struct Visit {
        std::uint64_t key = 0;
        std::uint32_t visits = 0;  // 0: the slot is free
        std::uint8_t firstRead = 0;  // a turmite's: the colour its first visit of the period read
    };
    std::vector<Visit> visits_;
    std::vector<GridPoint> cells_;  // the distinct cells of the last period, relative to `end`
};

// Finds the onset of a proven highway by undoing the ant's moves from a move at which the
// highway holds: feed it the headings of the moves before that move, the latest first, until
// done(). The onset is the move after the latest move m at which the position period moves later
// is not the position plus the drift; so the search ends at that move, or at move 0.
class OnsetSearch {
public:
    OnsetSearch() = default;
    // `highway` proven for every move from highway.from on, and `fromMove` >= highway.from +
    // highway.period: the first heading fed is that of move fromMove - 1.
    OnsetSearch(const Highway& highway, std::int64_t fromMove);
    void feed(const std::uint8_t* steps, std::int64_t count);
    bool done() const { return done_; }
    // The first move n from which the highway's relation holds for every later move.
    std::int64_t onset() const { return onset_; }
    const Highway& highway() const { return highway_; }
    std::int64_t nextMove() const { return next_; }  // the move whose heading comes next

    void save(ByteWriter& out) const;
    bool restore(ByteReader& in);  // false when the bytes are not a search that save() wrote

private:
    Highway highway_;
    std::vector<std::uint8_t> ring_;  // the heading of move m at m modulo the period, once fed
    std::int64_t next_ = 0;           // the move whose heading comes next
    std::int64_t fed_ = 0;
    std::int64_t spanX_ = 0, spanY_ = 0;  // pos(next_ + 1 + period) - pos(next_ + 1), once fed >= period
    std::int64_t onset_ = 0;
    bool done_ = false;
};

// Finds the onset of a proven highway, or of a turmite's trap, by a second run of the same ant
// from move 0 (a turmite's moves need not be undone): feed it the headings of moves 0, 1, 2, ...
// until done(). The onset is the move after the last m < highway.from at which the position
// period moves later is not the position plus the drift.
class ReplayOnsetSearch {
public:
    ReplayOnsetSearch() = default;
    explicit ReplayOnsetSearch(const Highway& highway);
    std::int64_t fed() const { return fed_; }
    bool done() const { return fed_ >= highway_.from + highway_.period; }
    std::int64_t movesNeeded() const { return highway_.from + highway_.period - fed_; }  // still
    // At most the moves still needed of `count` are taken.
    void feed(const std::uint8_t* steps, std::int64_t count);
    std::int64_t onset() const { return lastMismatch_ + 1; }
    const Highway& highway() const { return highway_; }

    void save(ByteWriter& out) const;
    bool restore(ByteReader& in);  // false when the bytes are not a search that save() wrote

private:
    Highway highway_;
    std::vector<std::uint8_t> ring_;  // the headings of the latest `period` moves
    std::size_t next_ = 0;            // the slot of the oldest of them
    std::int64_t fed_ = 0, lastMismatch_ = -1;
    std::int64_t spanX_ = 0, spanY_ = 0;  // pos(fed) - pos(fed - period), once fed >= period
};

}  // namespace virn
