// The census of turmites: letter rules and their tables give the same rows; two-state turmites'
// highways and traps checked by their definitions on a stepper that reads the notation itself;
// the field of a turmite against that stepper across pages; fingerprints from random starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/highway_detector.h"
#include "engine/random_start.h"
#include "engine/rule_census.h"
#include "engine/unbounded_field.h"
#include "tests/support/plain_turmite.h"

namespace virn {
namespace {

using testing::PlainTurmite;

CensusLimits limitsOf(std::int64_t moves) {
    CensusLimits limits;
    limits.moves = moves;
    return limits;
}

// A letter rule and its table are one rule: every column of the row but the rule is the same.
// The two-state table of RL that flips its state at every move but moves alike is RL too.
TEST(TurmiteCensus, LetterRulesAndTheirTablesGiveTheSameRow) {
    const struct {
        const char* letters;
        const char* table;
    } cases[] = {
        {"RL", "{{{1,2,0},{0,8,0}}}"},
        {"RL", "{{{1,2,1},{0,8,1}},{{1,2,0},{0,8,0}}}"},
        {"RBL", "{{{1,2,0},{2,4,0},{0,8,0}}}"},
        {"RRL", "{{{1,2,0},{2,2,0},{0,8,0}}}"},
        {"LLBL", "{{{1,8,0},{2,8,0},{3,4,0},{0,8,0}}}"},
        {"FF", "{{{1,1,0},{0,1,0}}}"},
        {"LL", "{{{1,8,0},{0,8,0}}}"},
        {"BRL", "{{{1,4,0},{2,2,0},{0,8,0}}}"},
        {"LLRR", "{{{1,8,0},{2,8,0},{3,2,0},{0,2,0}}}"},
    };
    const CensusLimits limits = limitsOf(300'000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const CensusResult a = censusRule(c.letters, limits), b = censusRule(c.table, limits);
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(std::vector<std::int64_t>({b.period, b.dx, b.dy, b.onset, b.moves, b.cells, b.width, b.height}),
                  std::vector<std::int64_t>({a.period, a.dx, a.dy, a.onset, a.moves, a.cells, a.width, a.height}));
    }
}

// A turmite's second run makes only the moves its onset needs: one that walks straight on, proven
// after 1024 moves, would otherwise walk on into a page of its own every 254 moves.
TEST(TurmiteCensus, TheSecondRunStopsWhereTheOnsetIsKnown) {
    CensusWatch watch;
    const CensusResult r = censusRule("{{{0,1,1},{0,1,0}},{{0,1,0},{0,1,0}}}", limitsOf(100'000'000), &watch);
    EXPECT_EQ(r.kind, CensusClass::highway);
    EXPECT_EQ(std::vector<std::int64_t>({r.period, r.dx, r.dy, r.onset, r.moves}),
              std::vector<std::int64_t>({1, 0, -1, 0, 1024}));
    EXPECT_LE(watch.moves.load(), 2 * r.moves);
}

// The whole state of the plain stepper after move m: the ant and every cell not in colour 0.
struct State {
    PlainTurmite::Ant ant;
    std::vector<std::pair<std::uint64_t, int>> cells;
    bool operator==(const State&) const = default;
};

State stateAt(const std::string& table, std::int64_t moves) {
    PlainTurmite plain(table);
    plain.run(moves);
    State s{plain.ant, {}};
    for (const auto& [key, colour] : plain.cells)
        if (colour != 0) s.cells.emplace_back(key, colour);
    std::sort(s.cells.begin(), s.cells.end());
    return s;
}

// Two-state turmites: a highway, and traps that a turmite reaches only after moves that never
// come back (a letter rule's traps repeat from the start). Each answer by its definition on the
// plain stepper: the path repeats with the period and drift from the onset on and not from the
// move before; a trap's whole state comes back after its period and after no fewer moves.
TEST(TurmiteCensus, TwoStateHighwaysAndTrapsByTheirDefinitions) {
    const struct {
        const char* table;
        CensusClass kind;
        std::int64_t period, dx, dy, onset;
    } cases[] = {
        {"{{{1,1,1},{0,2,1}},{{1,2,0},{0,4,1}}}", CensusClass::highway, 506, -10, -2, 1065},
        {"{{{1,2,0},{1,8,1}},{{0,8,0},{0,4,1}}}", CensusClass::highway, 60, 2, 0, 1003},
        {"{{{0,1,1},{0,1,1}},{{1,2,0},{0,2,1}}}", CensusClass::trap, 192, 0, 0, 4222},
        {"{{{1,1,1},{1,1,1}},{{1,2,1},{0,2,0}}}", CensusClass::trap, 192, 0, 0, 515},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const CensusResult result = censusRule(c.table, limitsOf(1'000'000));
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(std::vector<std::int64_t>({result.period, result.dx, result.dy, result.onset}),
                  std::vector<std::int64_t>({c.period, c.dx, c.dy, c.onset}));
        PlainTurmite plain(c.table);
        plain.run(c.onset + 20 * c.period);
        for (std::int64_t m = c.onset; m + c.period < std::int64_t(plain.path.size()); ++m)
            ASSERT_TRUE(plain.relationAt(m, c.period, c.dx, c.dy)) << "move " << m;
        EXPECT_FALSE(plain.relationAt(c.onset - 1, c.period, c.dx, c.dy));
        if (c.kind != CensusClass::trap) continue;
        const std::int64_t settled = c.onset + 5 * c.period;
        const State then = stateAt(c.table, settled);
        EXPECT_EQ(stateAt(c.table, settled + c.period), then);
        for (std::int64_t t = 1; t < c.period; ++t) {
            if (plain.path[std::size_t(settled + t)] == then.ant) {
                EXPECT_NE(stateAt(c.table, settled + t), then) << t;
            }
        }
    }
}

// The field steps a turmite as the plain stepper does, across many pages and every heading.
TEST(TurmiteCensus, TheFieldOfATurmiteIsThePlainSteppersAcrossPages) {
    const char* table = "{{{1,1,1},{0,2,1}},{{1,2,0},{0,4,1}}}";  // a highway that crosses pages
    const char* chaos = "{{{1,2,1},{0,8,0}},{{1,1,0},{1,1,1}}}";   // and one that does not settle
    for (const auto& [rule, moves] : {std::pair{table, std::int64_t(400'000)}, std::pair{chaos, std::int64_t(300'000)}}) {
        SCOPED_TRACE(rule);
        Turmite parsed;
        ASSERT_TRUE(censusTable(rule, parsed));
        UnboundedField field(parsed, std::size_t(1) << 30);
        std::vector<std::uint8_t> steps(static_cast<std::size_t>(moves)), reads(static_cast<std::size_t>(moves));
        std::int64_t made = 0;
        while (made < moves) made += field.move(std::min<std::int64_t>(moves - made, 7'777), steps.data() + made, reads.data() + made);
        PlainTurmite plain(rule);
        plain.run(moves);
        EXPECT_EQ(field.position(), (GridPoint{plain.ant.x, plain.ant.y}));
        EXPECT_EQ(field.heading(), plain.ant.heading);
        EXPECT_EQ(field.internalState(), plain.ant.state);
        int mismatches = 0;
        for (const auto& [key, colour] : plain.cells)
            mismatches += field.state({std::int64_t(std::int32_t(key >> 32)), std::int64_t(std::int32_t(key))}) != colour;
        EXPECT_EQ(mismatches, 0);
        for (std::int64_t m = 0; m < moves; m += 997) {
            const PlainTurmite::Ant& before = plain.path[std::size_t(m)];
            ASSERT_EQ(steps[std::size_t(m)], plain.path[std::size_t(m + 1)].heading) << m;
            ASSERT_EQ(reads[std::size_t(m)] >> 4, before.state) << m;
        }
    }
}

// The plain stepper as the detector's field, with its log of headings and reads.
struct PlainView final : FieldView {
    PlainTurmite plain;
    std::vector<std::uint8_t> steps, reads;
    explicit PlainView(const std::string& table) : plain(table) {}
    void run(std::int64_t moves) {
        for (std::int64_t i = 0; i < moves; ++i) {
            reads.push_back(std::uint8_t(plain.ant.state << 4 | plain.colour(plain.ant.x, plain.ant.y)));
            plain.move();
            steps.push_back(std::uint8_t(plain.ant.heading));
        }
    }
    int states() const override { return plain.colours; }
    int state(GridPoint p) const override { return plain.colour(p.x, p.y); }
    // Every cell the plain stepper holds: no other is anything but 0.
    GridBox box() const override {
        GridBox b{0, 0, 0, 0};
        for (const auto& [key, colour] : plain.cells) {
            const std::int64_t x = std::int32_t(key >> 32), y = std::int32_t(key);
            b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
        }
        return b;
    }
    Highway examine(HighwayDetector& detector, int window, int stateNow) const {
        const TurmiteMoves moves{reads.data() + reads.size() - std::size_t(window), stateNow};
        return detector.examine(steps.data() + steps.size() - std::size_t(window), window, std::int64_t(steps.size()),
                                {plain.ant.x, plain.ant.y}, *this, &moves);
    }
};

// The turmite's proof refuses a highway once anything it relies on is otherwise: the internal
// state now, a cell that the ant will read later, or what a move of the last period read.
TEST(TurmiteCensus, TheProofRefusesWhatDoesNotRepeat) {
    const char* table = "{{{1,1,1},{0,2,1}},{{1,2,0},{0,4,1}}}";  // period 506 from move 1065
    PlainView view(table);
    view.run(8192);
    HighwayDetector detector;
    const int window = 4096;
    const Highway clear = view.examine(detector, window, view.plain.ant.state);
    ASSERT_TRUE(clear.proven);
    EXPECT_EQ(clear.period, 506);
    EXPECT_EQ(std::make_pair(clear.dx, clear.dy), std::make_pair(std::int64_t(-10), std::int64_t(-2)));
    EXPECT_FALSE(view.examine(detector, window, 1 - view.plain.ant.state).proven);
    PlainTurmite ahead(table);
    ahead.run(8192 + 3000);
    for (int later : {5, 2999}) {
        PlainView blocked = view;
        const PlainTurmite::Ant& cell = ahead.path[std::size_t(8192 + later)];
        blocked.plain.cells[PlainTurmite::key(cell.x, cell.y)] ^= 1;
        EXPECT_FALSE(blocked.examine(detector, window, view.plain.ant.state).proven) << later;
    }
    PlainView misread = view;
    misread.reads[misread.reads.size() - 100] ^= 1;
    EXPECT_FALSE(misread.examine(detector, window, view.plain.ant.state).proven);
}

// From random starts: every start is the plain stepper's on the same square, the same highway
// from two starts (here in two directions) has one fingerprint, and another highway of the same
// rule another.
TEST(TurmiteCensus, RandomStartsAndTheirFingerprints) {
    CensusStart start;
    start.fingerprint = true;
    auto fromStart = [&](std::int64_t number) {
        start.square = {1, number, 11};
        return censusRule("LLLRLLLR", limitsOf(2'000'000), nullptr, nullptr, start);
    };
    const CensusResult first = fromStart(1), third = fromStart(3), other = fromStart(14);
    for (const CensusResult* r : {&first, &third, &other}) ASSERT_EQ(r->kind, CensusClass::highway);
    EXPECT_EQ(std::make_pair(first.period, third.period), std::make_pair(std::int64_t(52), std::int64_t(52)));
    EXPECT_NE(std::make_pair(first.dx, first.dy), std::make_pair(third.dx, third.dy));
    EXPECT_EQ(first.fingerprint, third.fingerprint);
    EXPECT_EQ(other.period, 156);
    EXPECT_NE(other.fingerprint, first.fingerprint);

    PlainTurmite plain("{{{1,8,0},{2,8,0},{3,8,0},{4,2,0},{5,8,0},{6,8,0},{7,8,0},{0,2,0}}}");  // LLLRLLLR
    const RandomStart square{1, 14, 11};
    for (std::int64_t y = -5; y <= 5; ++y)
        for (std::int64_t x = -5; x <= 5; ++x) plain.cells[PlainTurmite::key(x, y)] = startColour(square, x, y, 8);
    plain.run(other.onset + 20 * other.period);
    for (std::int64_t m = other.onset; m + other.period < std::int64_t(plain.path.size()); ++m)
        ASSERT_TRUE(plain.relationAt(m, other.period, other.dx, other.dy)) << "move " << m;
    EXPECT_FALSE(plain.relationAt(other.onset - 1, other.period, other.dx, other.dy));
    // A start's square holds its colours before the first move.
    UnboundedField field(letterTurmite("LLLRLLLR"), std::size_t(1) << 28, square);
    for (std::int64_t y = -6; y <= 6; ++y)
        for (std::int64_t x = -6; x <= 6; ++x)
            EXPECT_EQ(field.state({x, y}), std::abs(x) <= 5 && std::abs(y) <= 5 ? startColour(square, x, y, 8) : 0);
}

}  // namespace
}  // namespace virn
