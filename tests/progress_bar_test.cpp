// The batch programs' bar on a terminal: what it shows for a task's steps, speed and time left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/progress_bar.h"

namespace virn {
namespace {

// Checks the text that the bar composes from plain numbers, with no terminal or clock involved.
// The first test goes through this helper with a buffer of full capacity and compares whole lines,
// while the second calls compose itself with a smaller size to see where the text is cut.
std::string barOf(const char* counted, const char* speedUnit, std::int64_t done, std::int64_t total, double seconds,
                  double work) {
    char text[ProgressBar::capacity];
    ProgressBar::compose(counted, speedUnit, done, total, seconds, work, text, sizeof text);
    return text;
}

TEST(ProgressBarTest, ShowsTheStepsTheSpeedAndTheTimeLeft) {
    const std::string empty(30, ' '), full(30, '#');
    // Marks are rounded down: 10 of 40 is 7.5 of 30 places, shown as 7. Time left scales the time
    // spent by the steps remaining: 10 s for 1 of 1000 leaves 9990 s, or 2:46:30. A null `counted`
    // shows a percentage, and a total of 0 counts as done.
    const struct {
        const char* name;
        const char* counted;
        const char* speedUnit;
        std::int64_t done, total;
        double seconds, work;
        std::string expected;
    } cases[] = {
        {"the start", "rules", "ant-steps/s", 0, 40, 0, 0, "[" + empty + "] 0/40 rules  0 ant-steps/s  0:00 left"},
        {"a quarter", "rules", "ant-steps/s", 10, 40, 5, 7.5e6,
         "[#######" + std::string(23, ' ') + "] 10/40 rules  1.5 M ant-steps/s  0:15 left"},
        {"hours left", "rules", "moves/s", 1, 1000, 10, 188e6,
         "[" + empty + "] 1/1000 rules  18.8 M moves/s  2:46:30 left"},
        {"done", "rules", "moves/s", 40, 40, 8, 4e9, "[" + full + "] 40/40 rules  500 M moves/s  0:00 left"},
        {"a share without a speed", nullptr, nullptr, 1, 3, 2, 0, "[##########" + std::string(20, ' ') + "]  33%  0:04 left"},
        {"nothing to do", nullptr, nullptr, 0, 0, 0, 0, "[" + full + "] 100%  0:00 left"},
        {"more done than asked", nullptr, nullptr, 9, 4, 1, 0, "[" + full + "] 100%  0:00 left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(barOf(c.counted, c.speedUnit, c.done, c.total, c.seconds, c.work), c.expected) << c.name;
}

TEST(ProgressBarTest, ATextTooLongIsCutAtTheBuffersEnd) {
    // The buffer is larger than the 40 bytes compose is told of, so byte 40 is a guard. The text
    // may take 39 characters and its end mark.
    char text[48];
    std::memset(text, '#', sizeof text);
    ProgressBar::compose("rules", "ant-steps/s", 1, 2, 1, 1, text, 40);
    EXPECT_EQ(std::strlen(text), 39u);
    EXPECT_EQ(text[40], '#');
}

}  // namespace
}  // namespace virn
