// The census engine: the unbounded field against a flat array, the highway detector's answers and
// its refusals, and the census of one rule with its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/highway_detector.h"
#include "engine/rule_census.h"
#include "engine/unbounded_field.h"

namespace virn {
namespace {

// The plainest stepper on one flat array, centred on the start, with every position recorded.
struct FlatAnt final : FieldView {
    static constexpr int side = 4096;
    std::string rule;
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(std::size_t(side) * side, 0);
    std::vector<std::uint8_t> visited = std::vector<std::uint8_t>(std::size_t(side) * side, 0);
    std::vector<GridPoint> path{GridPoint{}};
    std::vector<std::uint8_t> steps;
    int heading = 0;
    std::int64_t offState = 0;      // cells not in state 0
    std::int64_t firstReturn = -1;  // the first move count back at the start: cell, heading, empty field

    explicit FlatAnt(std::string r) : rule(std::move(r)) {}
    std::size_t index(GridPoint p) const { return std::size_t(p.y + side / 2) * side + std::size_t(p.x + side / 2); }
    void run(std::int64_t moves) {
        for (std::int64_t i = 0; i < moves; ++i) {
            const GridPoint at = path.back();
            std::uint8_t& cell = cells[index(at)];
            visited[index(at)] = 1;
            const char letter = rule[cell];
            heading = (heading + (letter == 'R' ? 1 : letter == 'L' ? 3 : letter == 'B' ? 2 : 0)) & 3;
            offState += cell == 0;
            cell = std::uint8_t((cell + 1) % rule.size());
            offState -= cell == 0;
            steps.push_back(std::uint8_t(heading));
            path.push_back({at.x + headingStepX[heading], at.y + headingStepY[heading]});
            if (firstReturn < 0 && path.back() == GridPoint{} && heading == 0 && offState == 0)
                firstReturn = std::int64_t(steps.size());
        }
        visited[index(path.back())] = 1;
    }
    int states() const override { return int(rule.size()); }
    int state(GridPoint p) const override { return cells[index(p)]; }
    GridBox box() const override { return {-side / 2 + 1, -side / 2 + 1, side / 2 - 2, side / 2 - 2}; }
    bool relationAt(std::int64_t m, std::int64_t period, std::int64_t dx, std::int64_t dy) const {
        const GridPoint a = path[std::size_t(m)], b = path[std::size_t(m + period)];
        return b.x - a.x == dx && b.y - a.y == dy;
    }
};

struct Known {
    const char* rule;
    CensusClass kind;
    std::int64_t period, dx, dy, onset;
};

// The classics, a period above 1000, drifts along an axis, and ants trapped on a few cells, one
// with a period beyond any window of moves the highway detector reads.
const Known knownAnswers[] = {
    {"RL", CensusClass::highway, 104, -2, 2, 9976},
    {"RRL", CensusClass::highway, 18, 1, 1, 38},
    {"LLRLRRLLLL", CensusClass::highway, 1252, 4, -4, 87825},
    {"LBRL", CensusClass::highway, 339, 5, 0, 43563},
    {"LLBL", CensusClass::highway, 162, -2, 0, 292},
    {"FF", CensusClass::highway, 1, 0, -1, 0},
    {"BB", CensusClass::trap, 4, 0, 0, 0},
    {"LL", CensusClass::trap, 8, 0, 0, 0},
    {"BRL", CensusClass::trap, 276, 0, 0, 0},
    {"LRBBBBBBBB", CensusClass::trap, 152'680, 0, 0, 0},
};

TEST(CensusRule, FindsTheKnownHighwaysAndTrapsWithTheirExactOnset) {
    CensusLimits limits;
    limits.moves = 2'000'000;
    for (const Known& known : knownAnswers) {
        SCOPED_TRACE(known.rule);
        const CensusResult result = censusRule(known.rule, limits);
        EXPECT_EQ(result.kind, known.kind);
        EXPECT_EQ(result.period, known.period);
        EXPECT_EQ(result.dx, known.dx);
        EXPECT_EQ(result.dy, known.dy);
        EXPECT_EQ(result.onset, known.onset);
        EXPECT_FALSE(result.stopped);
        EXPECT_LE(result.moves, limits.moves);
        // The onset, and a trap's period, by their definitions, on a stepper that knows nothing of
        // pages or proofs.
        const bool trap = known.kind == CensusClass::trap;
        FlatAnt flat(known.rule);
        flat.run(known.onset + (trap ? 2 : 30) * known.period);
        if (trap) {
            EXPECT_EQ(flat.firstReturn, known.period);
        }
        for (std::int64_t m = known.onset; m + known.period < std::int64_t(flat.path.size()); ++m) {
            ASSERT_TRUE(flat.relationAt(m, known.period, known.dx, known.dy)) << "move " << m;
        }
        if (known.onset > 0) {
            EXPECT_FALSE(flat.relationAt(known.onset - 1, known.period, known.dx, known.dy));
        }
    }
}

TEST(CensusRule, LeavesSymmetricGrowthAndChaosUndecided) {
    CensusLimits limits;
    limits.moves = 10'000'000;
    for (const char* rule : {"LLRR", "RLR"}) {
        SCOPED_TRACE(rule);
        CensusWatch watch;
        const CensusResult result = censusRule(rule, limits, &watch);
        EXPECT_EQ(result.kind, CensusClass::undecided);
        EXPECT_EQ(result.period, 0);
        EXPECT_EQ(result.moves, limits.moves);
        EXPECT_EQ(watch.moves.load(), limits.moves);
        EXPECT_GT(result.cells, 1000);
        EXPECT_GT(result.width, 10);
        EXPECT_GT(result.height, 10);
    }
}

// The run ends at the move limit wherever it falls among the examinations, below the first one
// too.
TEST(CensusRule, EndsAtTheMoveLimitWhereverItFalls) {
    for (std::int64_t limit : {0, 1, 100, 1023, 1024, 1025, 3000, 1'048'577}) {
        SCOPED_TRACE(limit);
        CensusLimits limits;
        limits.moves = limit;
        const CensusResult result = censusRule("LLRR", limits);
        EXPECT_EQ(result.kind, CensusClass::undecided);
        EXPECT_EQ(result.moves, limit);
    }
}

TEST(CensusRule, OutgrowingItsMemoryIsTooBigNotACrash) {
    CensusLimits limits;
    limits.moves = 10'000'000;
    limits.memoryBytes = 3 * sizeof(std::uint8_t[UnboundedField::pageStride * UnboundedField::pageStride]);
    const CensusResult small = censusRule("LRRRRRLLR", limits);
    EXPECT_EQ(small.kind, CensusClass::tooBig);
    EXPECT_GT(small.moves, 0);
    EXPECT_LT(small.moves, limits.moves);
    limits.memoryBytes = 100;  // not even the first page
    const CensusResult none = censusRule("RL", limits);
    EXPECT_EQ(none.kind, CensusClass::tooBig);
    EXPECT_EQ(none.moves, 0);
    EXPECT_EQ(none.cells, 1);
}

TEST(CensusRule, AStopFromOutsideDecidesNothing) {
    CensusWatch watch;
    watch.stop = true;
    const CensusResult result = censusRule("RL", CensusLimits{}, &watch);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.kind, CensusClass::undecided);
    EXPECT_EQ(result.period, 0);
}

TEST(CensusRule, RefusesRulesItCannotRun) {
    for (const char* rule : {"", "L", "LX", "lr", "LRLRLRLRLRLRLRLRL"}) {
        SCOPED_TRACE(rule);
        const CensusResult result = censusRule(rule, CensusLimits{});
        EXPECT_EQ(result.kind, CensusClass::undecided);
        EXPECT_EQ(result.moves, 0);
    }
    EXPECT_TRUE(UnboundedField::validRule("LRLRLRLRLRLRLRLR"));
}

// A census parked every few moves, saved, and restored into a new census each time, ends as the
// unbroken census of the same rule and limits; a restored census saves the very bytes it came
// from. The cases end in every class, and park while the ant runs, while its onset is looked for
// (by undoing a letter rule's moves, or by running a turmite again), over pages gone cold, under a
// memory limit that compresses pages to make room, and from a random start with its fingerprint.
TEST(RuleCensus, ParkedSavedAndRestoredEndsAsTheUnbrokenCensus) {
    struct Case {
        const char* rule;
        std::int64_t moves, watchEvery, coldAfter;
        std::size_t memory;
        CensusClass kind;
        CensusStart start = {};
    };
    const std::size_t plenty = std::size_t(1) << 30, tight = 6 * UnboundedField::hotPageBytes();
    const CensusStart fourteen{{1, 14, 11}, true};
    const Case cases[] = {
        {"{{{1,1,1},{0,2,1}},{{1,2,0},{0,4,1}}}", 1'000'000, 300, 1 << 24, plenty, CensusClass::highway},
        {"{{{0,1,1},{0,1,1}},{{1,2,0},{0,2,1}}}", 1'000'000, 150, 1 << 24, plenty, CensusClass::trap, fourteen},
        {"LLLRLLLR", 2'000'000, 100, 1 << 24, plenty, CensusClass::highway, fourteen},
        {"RL", 100'000, 1'000, 1 << 24, plenty, CensusClass::highway},
        {"LLRLRRLLLL", 1'000'000, 2'000, 2'000, plenty, CensusClass::highway},
        {"LRBBBBBBBBBBBB", 2'000'000, 20'000, 1 << 24, plenty, CensusClass::trap},
        {"LRRRRRLLR", 2'000'000, 100'000, 20'000, plenty, CensusClass::undecided},
        {"LRRRRRLLR", 50'000'000, 1'000'000, 1 << 24, tight, CensusClass::tooBig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        CensusLimits limits;
        limits.moves = c.moves, limits.memoryBytes = c.memory;
        limits.watchEvery = c.watchEvery, limits.pagesColdAfter = c.coldAfter;
        const CensusResult unbroken = censusRule(c.rule, limits, nullptr, nullptr, c.start);
        EXPECT_EQ(unbroken.kind, c.kind);
        CensusWatch watch;
        watch.park = true;
        auto census = std::make_unique<RuleCensus>(c.rule, limits, c.start);
        int parks = 0;
        for (; census->run(&watch) == RuleCensus::Outcome::parked; ++parks) {
            std::string bytes, again;
            ByteWriter out(bytes);
            census->save(out);
            census = std::make_unique<RuleCensus>(c.rule, limits, c.start);
            ByteReader in(bytes);
            ASSERT_TRUE(census->restore(in));
            EXPECT_TRUE(in.atEnd());
            ByteWriter outAgain(again);
            census->save(outAgain);
            ASSERT_EQ(again, bytes);
        }
        EXPECT_GT(parks, 5) << c.rule;
        const CensusResult& r = census->result();
        EXPECT_EQ(r.kind, unbroken.kind);
        EXPECT_EQ(r.period, unbroken.period);
        EXPECT_EQ(r.dx, unbroken.dx);
        EXPECT_EQ(r.dy, unbroken.dy);
        EXPECT_EQ(r.onset, unbroken.onset);
        EXPECT_EQ(r.moves, unbroken.moves);
        EXPECT_EQ(r.cells, unbroken.cells);
        EXPECT_EQ(r.width, unbroken.width);
        EXPECT_EQ(r.height, unbroken.height);
        EXPECT_EQ(r.fingerprint, unbroken.fingerprint);
        EXPECT_EQ(r.fingerprint != 0, c.start.fingerprint);
    }
}

// Saved bytes cut short, or of another rule, are refused; bytes changed anywhere never crash.
TEST(RuleCensus, RestoreRefusesBytesCutShortOrOfAnotherRule) {
    CensusLimits limits;
    limits.moves = 3'000'000, limits.watchEvery = 500'000, limits.pagesColdAfter = 20'000;
    RuleCensus census("LRRRRRLLR", limits);
    CensusWatch watch;
    watch.park = true;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(census.run(&watch), RuleCensus::Outcome::parked);
    std::string bytes;
    ByteWriter out(bytes);
    census.save(out);
    auto restores = [&](std::string_view saved, const char* rule = "LRRRRRLLR") {
        RuleCensus fresh(rule, limits);
        ByteReader in(saved);
        return fresh.restore(in);
    };
    ASSERT_TRUE(restores(bytes));
    EXPECT_FALSE(restores(bytes, "LRRRRRLLL"));
    for (std::size_t size = 0; size < bytes.size(); size += 1 + size / 64) {
        ASSERT_FALSE(restores(std::string_view(bytes).substr(0, size))) << size;
    }
    std::string changed = bytes;
    for (std::size_t at = 0; at < bytes.size(); at += 1 + at / 32) {
        changed[at] = char(changed[at] ^ 0x5a);
        restores(changed);
        changed[at] = bytes[at];
    }
}

// Runs that cross many pages, on one ant that builds a highway and one in chaos; with every page
// hot, with the pages the ant has left compressed soon and made hot again as it comes back, and
// with pages compressed because the memory would not hold them all.
TEST(UnboundedField, CrossingPagesGivesTheFieldOfAFlatArray) {
    struct Case {
        const char* rule;
        std::int64_t moves;
        std::int64_t pages;  // at least
        std::size_t memory;
        std::int64_t coldAfter;
        bool cold;  // pages go cold, and in chaos come back
    };
    const std::size_t plenty = std::size_t(1) << 30, tight = 12 * UnboundedField::hotPageBytes();
    const std::int64_t late = UnboundedField::defaultColdAfter;
    for (auto [rule, moves, pages, memory, coldAfter, cold] :
         {Case{"RL", 60'000, 6, plenty, late, false}, Case{"LRRRRRLLR", 4'000'000, 16, plenty, late, false},
          Case{"RL", 60'000, 6, plenty, 500, true}, Case{"LRRRRRLLR", 4'000'000, 16, plenty, 20'000, true},
          Case{"LRRRRRLLR", 4'000'000, 16, tight, late, true}}) {
        SCOPED_TRACE(std::string(rule) + " cold after " + std::to_string(coldAfter) + " in " + std::to_string(memory));
        UnboundedField field(rule, memory, coldAfter);
        std::int64_t made = 0;
        while (made < moves && !field.outOfMemory()) made += field.move(std::min<std::int64_t>(moves - made, 77'777));
        ASSERT_EQ(made, moves);
        const UnboundedField::PageCounts counts = field.pageCounts();
        EXPECT_GE(counts.hot + counts.cold, pages);
        EXPECT_EQ(counts.packs > 0, cold) << counts.packs;
        if (std::string(rule) != "RL") {
            EXPECT_EQ(counts.unpacks > 0, cold) << counts.unpacks;
        }
        EXPECT_LE(field.bytesUsed(), memory);
        FlatAnt flat(rule);
        flat.run(moves);
        EXPECT_EQ(field.position(), flat.path.back());
        EXPECT_EQ(field.heading(), flat.heading);
        const UnboundedField::Visited visited = field.visited();
        std::int64_t cells = 0;
        GridBox box{0, 0, 0, 0};
        int mismatches = 0;
        const std::int64_t reach = 1200;  // beyond both runs' reach
        for (std::int64_t y = -reach; y < reach; ++y)
            for (std::int64_t x = -reach; x < reach; ++x) {
                const GridPoint p{x, y};
                mismatches += field.state(p) != flat.state(p);
                if (!flat.visited[flat.index(p)]) continue;
                ++cells;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(visited.cells, cells);
        EXPECT_EQ(visited.box.left, box.left);
        EXPECT_EQ(visited.box.top, box.top);
        EXPECT_EQ(visited.box.right, box.right);
        EXPECT_EQ(visited.box.bottom, box.bottom);
    }
}

// Undoing moves back along a trail restores its cold pages one after another and lets them go
// cold again behind the ant: an onset search holds no more memory than the run before it.
TEST(UnboundedField, UndoingMovesAlongATrailLetsItsPagesGoColdAgain) {
    UnboundedField field("RL", std::size_t(1) << 30, 2'000);
    ASSERT_EQ(field.move(300'000), 300'000);
    const UnboundedField::PageCounts ahead = field.pageCounts();
    ASSERT_GT(ahead.cold, 15);
    ASSERT_EQ(field.unmove(290'000), 290'000);
    const UnboundedField::PageCounts back = field.pageCounts();
    EXPECT_GT(back.unpacks, 15);
    EXPECT_LE(back.hot, ahead.hot + 1);
}

// Stopping just as the ant has crossed into another page, where it may come back to a cell it
// visited before, counts that cell once.
TEST(UnboundedField, CountsTheCellsVisitedWhereverARunStops) {
    const std::int64_t moves = 60'000;
    FlatAnt flat("RL");
    flat.run(moves);
    auto pageOf = [](std::int64_t v) {
        const std::int64_t shifted = v + UnboundedField::pageOrigin;
        return (shifted >= 0 ? shifted : shifted - UnboundedField::pageSide + 1) / UnboundedField::pageSide;
    };
    UnboundedField field("RL", std::size_t(1) << 30);
    std::vector<std::uint8_t> seen(flat.cells.size(), 0);
    std::int64_t cells = 1, made = 0, stops = 0;
    seen[flat.index(flat.path[0])] = 1;
    for (std::int64_t m = 1; m <= moves; ++m) {
        const GridPoint at = flat.path[std::size_t(m)], before = flat.path[std::size_t(m - 1)];
        cells += seen[flat.index(at)] == 0;
        seen[flat.index(at)] = 1;
        if (pageOf(at.x) == pageOf(before.x) && pageOf(at.y) == pageOf(before.y)) continue;
        made += field.move(m - made);
        ++stops;
        ASSERT_EQ(field.visited().cells, cells) << "after move " << m;
    }
    EXPECT_GT(stops, 20);
}

// Undoing every move leaves the ant at the start heading up on an empty grid, having named the
// headings of the moves in reverse.
TEST(UnboundedField, LogsEveryHeadingAndUndoesEveryMove) {
    UnboundedField field("LRRRRRLLR", std::size_t(1) << 30);
    std::vector<std::uint8_t> steps(300'000);
    ASSERT_EQ(field.move(std::int64_t(steps.size()), steps.data()), std::int64_t(steps.size()));
    FlatAnt flat("LRRRRRLLR");
    flat.run(std::int64_t(steps.size()));
    EXPECT_EQ(steps, flat.steps);
    const GridPoint there = field.position();
    EXPECT_EQ(field.move(0), 0);
    EXPECT_EQ(field.move(-5), 0);
    EXPECT_EQ(field.position(), there);
    std::vector<std::uint8_t> undone(steps.size() + 10);
    EXPECT_EQ(field.unmove(std::int64_t(undone.size()), undone.data()), std::int64_t(steps.size()));
    undone.resize(steps.size());
    std::reverse(undone.begin(), undone.end());
    EXPECT_EQ(undone, steps);
    EXPECT_EQ(field.position(), GridPoint{});
    EXPECT_EQ(field.heading(), 0);
    EXPECT_EQ(field.moves(), 0);
    for (std::size_t m = 0; m < flat.path.size(); m += 97) ASSERT_EQ(field.state(flat.path[m]), 0) << m;
}

// The detector on another field than the census's own: proven on the highway as it stands, and
// refused once one cell that the ant would read later holds something else.
TEST(HighwayDetector, RefusesAProofWhenTheRoadAheadIsNotEmpty) {
    FlatAnt flat("RL");
    const int window = 4096;
    flat.run(16'384);
    HighwayDetector detector;
    auto examine = [&](const FlatAnt& field) {
        return detector.examine(field.steps.data() + field.steps.size() - window, window,
                                std::int64_t(field.steps.size()), field.path.back(), field);
    };
    const Highway clear = examine(flat);
    ASSERT_TRUE(clear.proven);
    EXPECT_EQ(clear.period, 104);
    EXPECT_EQ(clear.dx, -2);
    EXPECT_EQ(clear.dy, 2);
    EXPECT_GE(clear.from, 9976);
    FlatAnt ahead = flat;
    ahead.run(5000);
    for (int later : {10, 1000, 4999}) {
        SCOPED_TRACE(later);
        FlatAnt blocked = flat;
        blocked.cells[blocked.index(ahead.path[flat.path.size() + std::size_t(later)])] = 1;
        EXPECT_FALSE(examine(blocked).proven);
    }
}

TEST(HighwayDetector, ProvesNothingFromAStretchTooShortOrWithoutRepeats) {
    FlatAnt flat("RLR");
    flat.run(HighwayDetector::maxWindow / 4 + 1000);
    HighwayDetector detector;
    for (int count : {0, 2, 1000, HighwayDetector::maxWindow / 4}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(detector.examine(flat.steps.data() + flat.steps.size() - std::size_t(count), count,
                                      std::int64_t(flat.steps.size()), flat.path.back(), flat)
                         .proven);
    }
}

}  // namespace
}  // namespace virn
