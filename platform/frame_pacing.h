// The pace of the window's and the page's frames: 60 a second, found by a cheap poll of the
// clock, and a picture presented at a frame only when presenting costs little enough.
#pragma once

#include <algorithm>
#include <cstdint>

namespace virn {

using Nanos = std::int64_t;  // of the steady clock
constexpr Nanos nanosPerSecond = 1'000'000'000;
constexpr Nanos frameNanos = nanosPerSecond / 60;
constexpr Nanos pauseSliceNanos = 12'000'000;             // the longest single wait inside a pause
constexpr Nanos maxPresentGapNanos = nanosPerSecond / 2;  // however slow the display, 2 pictures a second

// Presenting costs what the display makes it cost (milliseconds without a graphics card): after a
// presentation that began at `began` and ended at `done`, the next is due once forty times its
// cost has passed since it began, and at the latest after maxPresentGapNanos.
constexpr Nanos nextPresentAt(Nanos began, Nanos done) {
    return done + std::clamp<Nanos>(39 * (done - began) - frameNanos, 0, maxPresentGapNanos);
}

// The run loop asks for a key after every iteration, far too often to read the clock each time, so
// a countdown of polls runs between looks at it. Each look sizes the next countdown from the rate
// of polls just seen, so that the clock is read about four times a frame whatever the loop's speed.
class PollCountdown {
public:

    // One poll; true when it is time to read the clock (and then to call look).
    bool due() { return --left_ <= 0; }
    // The clock read at `now`: the next countdown for a look every quarter of a frame.
    void look(Nanos now) {
        const Nanos elapsed = now - last_;
        if (elapsed > 0) {
            const double next = double(set_) * double(frameNanos) / (4.0 * double(elapsed));
            set_ = std::clamp(long(next), 1L, maxCountdown);
        } else {
            set_ = std::min(set_ * 2, maxCountdown);
        }
        left_ = set_;
        last_ = now;
    }
    // The rate is measured from `now` on, not across a pause or a start.
    void restart(Nanos now) { last_ = now; }
    // The polls that can be skipped before the next look, and their skipping by a loop that
    // counts them itself.
    long quietPolls() const { return left_ - 1; }
    void skip(long polls) { left_ -= std::max(0L, polls); }

private:
    static constexpr long maxCountdown = 1'000'000;
    Nanos last_ = 0;  // when the clock was last read
    long left_ = 1;
    long set_ = 1;
};

}  // namespace virn
