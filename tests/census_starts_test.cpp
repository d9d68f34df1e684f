// Random starts and fingerprints: the squares of random colours, the same for the same seed and
// start and independent otherwise, and the hash of a period that no rotation changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/cycle_fingerprint.h"
#include "engine/random_start.h"

namespace virn {
namespace {

// The counts show that colours are spread evenly, and the comparisons show that a square depends
// on its start values alone.
TEST(RandomStart, EveryColourAboutAsOftenAndEachStartItsOwnSquare) {
    const RandomStart start{42, 7, 11};
    for (int colours : {2, 3, 16}) {
        SCOPED_TRACE(colours);
        std::vector<int> seen(std::size_t(colours), 0);
        // These coordinates run far past the 11-cell square of the start, so startColour has to
        // give a colour for any cell asked, not just those in the box. That yields 90,000 samples.
        for (std::int64_t y = 0; y < 300; ++y)
            for (std::int64_t x = 0; x < 300; ++x) {
                const int c = startColour(start, x, y, colours);
                ASSERT_GE(c, 0);
                ASSERT_LT(c, colours);
                ++seen[std::size_t(c)];
            }
        const int expected = 90'000 / colours;
        // The tolerance is a tenth of the expected count: with 16 colours, 5625 give or take 562,
        // many times the spread that chance alone would cause.
        for (int count : seen) EXPECT_NEAR(count, expected, expected / 10);
    }
    // Lists the two-colour square row by row, 121 cells for side 11, so comparing two vectors
    // compares the squares cell by cell.
    auto square = [](const RandomStart& s) {
        std::vector<int> cells;
        for (std::int64_t y = startBoxFirst(s.box); y < startBoxFirst(s.box) + s.box; ++y)
            for (std::int64_t x = startBoxFirst(s.box); x < startBoxFirst(s.box) + s.box; ++x)
                cells.push_back(startColour(s, x, y, 2));
        return cells;
    };
    EXPECT_EQ(square(start), square(RandomStart{42, 7, 11}));
    EXPECT_NE(square(start), square(RandomStart{42, 8, 11}));
    EXPECT_NE(square(start), square(RandomStart{43, 7, 11}));
    // An odd side is centred on the origin, -5 to 5 for 11. An even side has its extra cell on the
    // negative side, -2 to 1 for 4.
    EXPECT_EQ(startBoxFirst(11), -5);
    EXPECT_EQ(startBoxFirst(4), -2);
    EXPECT_EQ(startBoxFirst(1), 0);
}

TEST(CycleFingerprint, TheSameForEveryRotationAndRepeatAndDifferentOtherwise) {
    // The smallest symbol, 1, occurs three times, so it does not by itself single out one rotation
    // as the place to start hashing.
    const std::vector<std::uint16_t> period = {5, 1, 1, 9, 2, 5, 1, 7, 3};
    const std::uint64_t print = cycleFingerprint(period.data(), std::int64_t(period.size()));
    for (std::size_t shift = 0; shift < period.size(); ++shift) {
        std::vector<std::uint16_t> rotated(period);
        std::rotate(rotated.begin(), rotated.begin() + std::ptrdiff_t(shift), rotated.end());
        EXPECT_EQ(cycleFingerprint(rotated.data(), std::int64_t(rotated.size())), print) << shift;
        // Eighteen symbols whose smallest period is still nine: the print must depend on that
        // period, not on the length passed in.
        std::vector<std::uint16_t> twice(rotated);
        twice.insert(twice.end(), rotated.begin(), rotated.end());
        EXPECT_EQ(cycleFingerprint(twice.data(), std::int64_t(twice.size())), print) << shift;
    }
    // One symbol changed, two swapped, one more, the mirror image: each another motion.
    std::set<std::uint64_t> others{print};
    std::vector<std::uint16_t> changed(period), swapped(period), longer(period), mirrored(period);
    changed[4] = 3;
    std::swap(swapped[0], swapped[1]);
    longer.push_back(1);
    std::reverse(mirrored.begin(), mirrored.end());
    for (const auto* other : {&changed, &swapped, &longer, &mirrored})
        others.insert(cycleFingerprint(other->data(), std::int64_t(other->size())));
    // The original and four variants make five; any two equal prints would shrink the set.
    EXPECT_EQ(others.size(), 5u);

    EXPECT_EQ(smallestCyclicPeriod(period.data(), 9), 9);
    const std::vector<std::uint16_t> abab = {1, 2, 1, 2, 1, 2}, aba = {1, 2, 1};
    EXPECT_EQ(smallestCyclicPeriod(abab.data(), 6), 2);
    // Read cyclically, 1 2 1 has two 1s meeting at the wrap, so a period of 2 does not fit and the
    // full length is the answer.
    EXPECT_EQ(smallestCyclicPeriod(aba.data(), 3), 3);
    EXPECT_EQ(smallestCyclicPeriod(aba.data(), 1), 1);
}

// Fed as an ant makes them, from any move of a long period on, two periods give the fingerprint
// of the period held in memory.
TEST(CycleFingerprint, FedAsTheMovesComeFromAnyMoveOfTheCycle) {
    // 100,003 is prime, so unless all symbols are equal no shorter cyclic period exists.
    std::vector<std::uint16_t> period(100'003);
    std::uint32_t z = 1;
    // Unsigned wraparound keeps this generator repeatable, and the shift keeps the top 12 bits,
    // giving symbols from 0 to 4095.
    for (auto& s : period) s = std::uint16_t((z = z * 1103515245u + 12345u) >> 20);
    const std::uint64_t print = cycleFingerprint(period.data(), std::int64_t(period.size()));
    for (std::size_t from : {std::size_t(0), std::size_t(77'777)}) {
        CycleHash hash(std::int64_t(period.size()));
        // The hash itself says when it has enough; the index wraps because a feed from 77,777
        // passes the end after 22,226 symbols.
        for (std::size_t i = 0; !hash.done(); ++i) hash.feed(period[(from + i) % period.size()]);
        EXPECT_EQ(hash.value(), print) << from;
    }
}

}  // namespace
}  // namespace virn
