// The speed the window's title shows: ant moves per second actually made, measured over about the
// last half second from a running count of moves sampled at frame deadlines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace virn {

class MoveRate {
public:
    static constexpr int capacity = 128;                   // at one sample a frame, about two seconds
    static constexpr std::int64_t spanNanos = 500'000'000;  // the measure's span
    static constexpr std::int64_t minGapNanos = 8'000'000;  // samples closer than this are not kept

    // Notes the count of moves at time `nanos` of a monotonic clock. A count lower than the last
    // one (a count started again) begins the measure afresh.
    void sample(std::int64_t nanos, std::uint64_t moves);
    // Moves per second from the newest sample back to the newest one at least a span before it,
    // or to the oldest kept when none is, if that is at least a fifth of a span back; false while
    // too little time has been seen.
    bool perSecond(double& rate) const;
    void clear() { count_ = 0; }

private:
    std::int64_t times_[capacity] = {};
    std::uint64_t moves_[capacity] = {};
    int newest_ = 0;
    int count_ = 0;
};

// A rate as the title shows it, to three figures with k, M or G: "0", "1.33", "20.6 k", "188 M".
void formatRate(double perSecond, char* text, std::size_t size);

}  // namespace virn
