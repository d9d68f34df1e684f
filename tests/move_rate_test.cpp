// The window's measured speed: moves a second over about the last half second of samples, and the
// figure as the title shows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/move_rate.h"

namespace virn {
namespace {

constexpr std::int64_t ms = 1'000'000;

// A stretch of samples every `gap` nanoseconds for `length` nanoseconds at `perSecond` moves.
struct Stretch {
    std::int64_t gap, length;
    double perSecond;
};

// Feeds the stretches one after another from time 0 and a count of 0; an empty stretch list leaves
// the measure empty.
MoveRate fed(const std::vector<Stretch>& stretches, std::uint64_t start = 0) {
    MoveRate rate;
    std::int64_t t = 0;
    double moves = double(start);
    rate.sample(t, start);
    for (const Stretch& s : stretches)
        for (std::int64_t done = 0; done < s.length; done += s.gap) {
            t += s.gap;
            moves += s.perSecond * double(s.gap) / 1e9;
            rate.sample(t, std::uint64_t(moves));
        }
    return rate;
}

TEST(MoveRateTest, MeasuresTheLastHalfSecond) {
    const struct {
        const char* name;
        std::vector<Stretch> stretches;
        bool measured;
        double expected;
        std::uint64_t start = 0;
    } cases[] = {
        {"steady at frame rate", {{16 * ms, 1000 * ms, 20'600}}, true, 20'600},
        {"only the last half second counts", {{10 * ms, 1000 * ms, 5e6}, {10 * ms, 500 * ms, 188e6}}, true, 188e6},
        {"samples closer than the gap are not kept", {{1 * ms, 1000 * ms, 1e6}}, true, 1e6},
        {"a fifth of the span is enough to start", {{10 * ms, 100 * ms, 3000}}, true, 3000},
        {"less than that is not", {{10 * ms, 90 * ms, 3000}}, false, 0},
        {"standing still", {{16 * ms, 800 * ms, 0}}, true, 0},
        {"frames far apart: from the oldest kept", {{300 * ms, 600 * ms, 1000}}, true, 1000},
        {"a count near the top of 64 bits", {{16 * ms, 1000 * ms, 1e9}}, true, 1e9, ~std::uint64_t(0) - 2'000'000'000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveRate rate = fed(c.stretches, c.start);
        double perSecond = -1;
        ASSERT_EQ(rate.perSecond(perSecond), c.measured);
        if (c.measured) {
            EXPECT_NEAR(perSecond, c.expected, c.expected * 0.01 + 1);
        }
    }
}

TEST(MoveRateTest, ACountThatFellStartsAfresh) {
    MoveRate rate = fed({{10 * ms, 1000 * ms, 1e6}});
    rate.sample(1010 * ms, 5);
    double perSecond = -1;
    EXPECT_FALSE(rate.perSecond(perSecond));
    for (int i = 1; i <= 30; ++i) rate.sample(1010 * ms + i * 10 * ms, 5 + std::uint64_t(i) * 100);
    ASSERT_TRUE(rate.perSecond(perSecond));
    EXPECT_NEAR(perSecond, 10'000, 1);
}

TEST(MoveRateTest, ThreeFiguresAndAUnit) {
    const struct {
        double perSecond;
        const char* text;
    } cases[] = {
        {0, "0"}, {1.3333, "1.33"}, {999.4, "999"}, {999.7, "1 k"}, {20'612, "20.6 k"},
        {188.2e6, "188 M"}, {5.124e6, "5.12 M"}, {2.5e9, "2.5 G"},
    };
    for (const auto& c : cases) {
        char text[32];
        formatRate(c.perSecond, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.perSecond;
    }
}

}  // namespace
}  // namespace virn
