// The window's title: "VIRN" and what the window has to say beside it (the share of a long
// replay, the pixel under the pointer, the ant followed, a proven highway, the speed), or for a
// few seconds a message in its place. Free of SDL, so that its text is tested headless.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/move_rate.h"

namespace virn {

// What the title tells, gathered at a frame deadline.
struct TitleParts {
    int progress = -1;         // whole percent of a long replay; -1 for none
    bool pointerOver = false;  // the pointer is over the arena, on pixel (x, y) of `colour`
    int x = 0, y = 0, colour = 0, zoom = 1;
    int followedAnt = 0;       // 0 for none
    const char* highwayNote = "";
    bool knowsDelay = false;   // the program tells the step delay in force
    std::int32_t delay = 0;
    bool countsMoves = false;  // and the moves made, so that the speed is measured
    double measuredRate = -1;  // moves a second measured, -1 while too little has been
};

// The title for the parts ("VIRN  x 412 y 300 colour 1  zoom 8x  delay 128: 20.6 k moves/s"),
// cut to `size` characters with its terminating zero. The speed: the step delay in force and the
// moves a second measured, only the delay while too little has been measured; without a count of
// moves, the speed the delay would give.
void composeTitle(const TitleParts& parts, char* title, std::size_t size);

// The title's measured speed: the moves a second over about the last half second, renewed four
// times a second from a sample of the count at each frame. A new step delay (a speed key, the end
// of a fast replay) starts the measure afresh, so that the figure beside it is its own.
class TitleSpeed {
public:
    static constexpr std::int64_t renewNanos = 250'000'000;
    // The count of moves at time `nanos` of a monotonic clock, under step delay `delay`.
    void sample(std::int64_t nanos, std::int32_t delay, std::uint64_t moves);
    double shown() const { return shown_; }  // -1 while there is none

private:
    MoveRate rate_;
    std::int64_t renewAt_ = 0;
    double shown_ = -1;
    std::int32_t delay_ = 0;
};

// The title the window shows, set again only when it changes; a message (a saved picture's name)
// stands in its place for a few seconds; a long task's share changes it at most four times a
// second.
class WindowTitle {
public:
    static constexpr std::int64_t messageNanos = 4'000'000'000;
    static constexpr std::int64_t progressNanos = 250'000'000;
    static constexpr std::size_t capacity = 256;

    // The window shows a message from `nanos` on, for messageNanos.
    void messageShown(std::int64_t nanos);
    // The title for the parts at time `nanos`, or nullptr while it is what the window shows or a
    // message stands in its place.
    const char* update(const TitleParts& parts, std::int64_t nanos);
    // Notes a long task's share 0..1 (negative: the task ended); true when the title's percent
    // changed. progress() is the percent for TitleParts.
    bool noteProgress(double share, std::int64_t nanos);
    int progress() const { return progress_; }

private:
    char shown_[capacity] = "VIRN";  // rebuilt at frame deadlines without allocating
    std::int64_t messageUntil_ = 0;
    int progress_ = -1;
    std::int64_t progressAt_ = 0;  // the earliest time the percent may change again
};

}  // namespace virn
