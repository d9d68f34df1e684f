// The measured speed of the window's title.
#include "platform/move_rate.h"

#include <cstdio>

namespace virn {

void MoveRate::sample(std::int64_t nanos, std::uint64_t moves) {
    if (count_ > 0 && moves < moves_[newest_]) count_ = 0;
    // The gap counts from the last kept sample, so a full ring spans at least 127 x 8 = 1016 ms,
    // more than the 500 ms measured.
    if (count_ > 0 && nanos - times_[newest_] < minGapNanos) return;
    newest_ = (newest_ + 1) % capacity;
    times_[newest_] = nanos;
    moves_[newest_] = moves;
    if (count_ < capacity) ++count_;
}

bool MoveRate::perSecond(double& rate) const {
    if (count_ < 2) return false;
    const std::int64_t now = times_[newest_];
    // Adding capacity keeps the operand of % from going negative: with newest_ 3 and count_ 128
    // the oldest is slot 4.
    int from = (newest_ - count_ + 1 + capacity) % capacity;  // the oldest kept
    // Going back from the newest, the first sample old enough gives the shortest stretch that
    // covers the span.
    for (int back = 1; back < count_; ++back) {
        const int i = (newest_ - back + capacity) % capacity;
        if (now - times_[i] >= spanNanos) {
            from = i;
            break;
        }
    }
    const std::int64_t elapsed = now - times_[from];
    // Under 100 ms there is no rate, which also keeps the division below away from zero.
    if (elapsed < spanNanos / 5) return false;
    rate = double(moves_[newest_] - moves_[from]) * 1e9 / double(elapsed);
    return true;
}

void formatRate(double perSecond, char* text, std::size_t size) {
    static constexpr const char* units[] = {"", " k", " M", " G"};
    int unit = 0;
    // The next unit from 999.5 on, so that 999.7 reads "1 k", not "1e+03".
    while (unit < 3 && perSecond >= 999.5) {
        perSecond /= 1000;
        ++unit;
    }
    std::snprintf(text, size, "%.3g%s", perSecond, units[unit]);
}

}  // namespace virn
