// The census's progress bar: its figures, and what it shows of a long rule while it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "many_rules/census_progress.h"

namespace virn::atlas {
namespace {

TEST(CensusProgress, CountsInThreeFiguresAndClockTimes) {
    struct Count {
        std::int64_t count;
        const char* text;
    };
    for (const Count& c : {Count{0, "0"}, Count{9'999'999, "9999999"}, Count{10'000'000, "1.00e7"},
                           Count{98'765'432, "9.88e7"}, Count{99'960'000, "1.00e8"}, Count{96'600'000'000, "9.66e10"},
                           Count{1'000'000'000'000'000'000, "1.00e18"}}) {
        EXPECT_EQ(shortCount(c.count), c.text) << c.count;
    }
    struct Clock {
        double seconds;
        const char* text;
    };
    for (const Clock& c : {Clock{-3, "0:00:00"}, Clock{0.4, "0:00:00"}, Clock{59.6, "0:01:00"}, Clock{3599, "0:59:59"},
                           Clock{360'000, "100:00:00"}}) {
        EXPECT_EQ(clockTime(c.seconds), c.text) << c.seconds;
    }
}

// One rule that runs for a while: the bar names it with its moves of the limit, its speed and
// its time left, and names no rule once every rule is done.
TEST(CensusProgress, ShowsTheLongRuleAsItRuns) {
    CensusList list;
    list.given = {"RL", "LLRR"};
    CensusSettings settings;
    settings.moves = 200'000'000;
    settings.workers = 2;
    CensusRun run(list, CensusShard{}, settings);
    CensusProgress progress(list, CensusShard{}, settings.moves);
    std::vector<std::string> texts;
    double seconds = 0;
    ASSERT_TRUE(run.run([&] {
        progress.look(run, seconds += 0.2);  // the pool ticks about five times a second
        texts.push_back(progress.detail());
    }));
    bool named = false;
    for (const std::string& text : texts)
        named = named || (text.rfind("LLRR ", 0) == 0 && text.find(" of 2.00e8 moves, ") != std::string::npos &&
                          text.find(" M/s, ") != std::string::npos && text.find(" left") != std::string::npos);
    EXPECT_TRUE(named) << texts.front();
    EXPECT_EQ(texts.back(), "");
}

}  // namespace
}  // namespace virn::atlas
