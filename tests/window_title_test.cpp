// The window's title without a window: its text from what the window knows, the measured speed
// beside the step delay, and when the title is set again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/window_title.h"

namespace virn {
namespace {

// Checks the title in three layers: composeTitle turns a TitleParts into text, TitleSpeed turns
// samples of a running move count into a rate, and WindowTitle decides when a text has to be set.
// Time is passed in as a number of nanoseconds, so the tests move it by hand and can stand one
// nanosecond before a limit. In the parts and the results, -1 stands for nothing measured or no
// task running. The WindowTitle tests depend on call order, since each answer compares with what
// earlier calls left.
constexpr std::int64_t ms = 1'000'000;

std::string titleOf(const TitleParts& parts) {
    char title[WindowTitle::capacity];
    composeTitle(parts, title, sizeof title);
    return title;
}

TitleParts pointerAt(int x, int y, int colour, int zoom) {
    TitleParts parts;
    parts.pointerOver = true;
    parts.x = x, parts.y = y, parts.colour = colour, parts.zoom = zoom;
    return parts;
}

// A negative measured rate means there is no figure yet; the text then falls back to the delay, or
// to the rate the delay would give when moves are not counted.
TitleParts speed(bool countsMoves, std::int32_t delay, double measured) {
    TitleParts parts;
    parts.knowsDelay = true;
    parts.countsMoves = countsMoves;
    parts.delay = delay;
    parts.measuredRate = measured;
    return parts;
}

TEST(WindowTitleTest, TellsWhatTheWindowKnows) {
    TitleParts everything = speed(true, 128, 20'600);
    everything.progress = 42;
    everything.pointerOver = true;
    everything.x = 412, everything.y = 300, everything.colour = 1, everything.zoom = 8;
    everything.followedAnt = 3;
    everything.highwayNote = "highway: period 104";
    const struct {
        const char* name;
        TitleParts parts;
        const char* expected;
    } cases[] = {
        {"nothing to tell", {}, "VIRN"},
        {"a long replay", [] { TitleParts p; p.progress = 7; return p; }(), "VIRN - replaying history 7%"},
        {"the pixel under the pointer", pointerAt(412, 300, 1, 8), "VIRN  x 412 y 300 colour 1  zoom 8x"},
        {"delay and measured speed", speed(true, 128, 20'600), "VIRN  delay 128: 20.6 k moves/s"},
        {"full speed and measured speed", speed(true, 0, 188e6), "VIRN  full speed, 188 M moves/s"},
        {"too little measured: the delay alone", speed(true, 128, -1), "VIRN  delay 128"},
        {"no count of moves: what the delay would give", speed(false, 128, -1), "VIRN  20.8 k moves/s"},
        {"no count of moves, slow", speed(false, 8'000'000, -1), "VIRN  0 moves/s"},
        {"no count of moves, full speed", speed(false, 0, -1), "VIRN  full speed"},
        {"no delay known: no speed", [] { TitleParts p; p.measuredRate = 5; return p; }(), "VIRN"},
        {"everything, in order", everything,
         "VIRN - replaying history 42%  x 412 y 300 colour 1  zoom 8x  following ant 3  highway: period 104"
         "  delay 128: 20.6 k moves/s"},
    };
    // The case's name goes into the failure message, and EXPECT lets the remaining cases run after
    // one fails.
    for (const auto& c : cases) EXPECT_EQ(titleOf(c.parts), c.expected) << c.name;
}

TEST(WindowTitleTest, ALongTitleIsCutAtTheBuffersEnd) {
    const std::string note(400, 'n');
    TitleParts parts = speed(true, 128, 20'600);
    parts.highwayNote = note.c_str();
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    // The size given is 30 of the buffer's 40 bytes, so the last ten keep their '#' unless the
    // text runs over. The 30 hold 29 characters and the terminator: six of "VIRN  " and 23 of the
    // note.
    composeTitle(parts, buffer, 30);
    EXPECT_EQ(std::string(buffer), "VIRN  " + std::string(23, 'n'));
    EXPECT_EQ(buffer[30], '#') << "written past the end";
    EXPECT_EQ(titleOf(parts).size(), WindowTitle::capacity - 1);
}

TEST(WindowTitleTest, MeasuresTheSpeedOfEachDelayAfresh) {
    TitleSpeed measured;
    std::int64_t t = 0;
    std::uint64_t moves = 0;
    // The clock and the move total carry on from one run to the next, as in a running program.
    // Each sample comes 16 ms after the last, so 1000 moves a frame is 1000 / 0.016 = 62,500 a
    // second.
    auto run = [&](std::int32_t delay, std::int64_t length, std::uint64_t perFrame) {
        for (std::int64_t end = t + length; t < end; t += 16 * ms, moves += perFrame) measured.sample(t, delay, moves);
    };
    EXPECT_EQ(measured.shown(), -1);
    run(128, 1000 * ms, 1000);
    EXPECT_NEAR(measured.shown(), 62'500, 100);
    // Four samples spanning 48 ms are too little for a figure, and the old delay's 62,500 must not
    // stay on show meanwhile.
    run(0, 50 * ms, 100'000);
    EXPECT_EQ(measured.shown(), -1) << "a new delay's figure is its own";
    run(0, 1000 * ms, 100'000);
    EXPECT_NEAR(measured.shown(), 6.25e6, 1e4);
}

TEST(WindowTitleTest, IsSetOnlyWhenItChangesAndGivesWayToAMessage) {
    WindowTitle title;
    const TitleParts plain;
    const TitleParts pointed = pointerAt(1, 2, 3, 1);
    ASSERT_NE(title.update(pointed, 0), nullptr);
    EXPECT_STREQ(title.update(plain, 1), "VIRN");
    EXPECT_EQ(title.update(plain, 2), nullptr) << "unchanged";

    title.messageShown(10 * ms);
    EXPECT_EQ(title.update(pointed, 10 * ms + WindowTitle::messageNanos - 1), nullptr) << "the message stands";
    // The plain title was also the last one set, yet it is returned again, because the message has
    // taken its place in the window.
    EXPECT_STREQ(title.update(plain, 10 * ms + WindowTitle::messageNanos), "VIRN") << "set again after it";
    EXPECT_EQ(title.update(plain, 11 * ms + WindowTitle::messageNanos), nullptr);
}

TEST(WindowTitleTest, ALongTasksShareChangesTheTitleAtMostFourTimesASecond) {
    WindowTitle title;
    EXPECT_FALSE(title.noteProgress(-1, 0)) << "no task, nothing ends";
    EXPECT_TRUE(title.noteProgress(0.101, 0));
    EXPECT_EQ(title.progress(), 10);
    EXPECT_FALSE(title.noteProgress(0.5, 200 * ms)) << "too soon";
    // 10.9 percent is cut to 10, not rounded to 11. The refused 0.5 left no trace either: had 50
    // been kept, this would count as a change.
    EXPECT_FALSE(title.noteProgress(0.109, 300 * ms)) << "the same percent";
    // Refused calls do not restart the wait, which still runs from the change at time 0.
    EXPECT_TRUE(title.noteProgress(7.0, 300 * ms));
    EXPECT_EQ(title.progress(), 100) << "held at the whole";
    EXPECT_TRUE(title.noteProgress(-1, 310 * ms)) << "the end shows at once";
    EXPECT_EQ(title.progress(), -1);
}

}  // namespace
}  // namespace virn
