// The fingerprint of a repeating motion: a hash of one period of what the ant does at each move
// (its internal state, the colour it reads, the colour it writes and its turn), the same from
// whichever move of the period it is read and wherever, whenever and in whichever direction the
// motion runs, since it holds nothing of positions or headings.
#pragma once

#include <cstdint>
#include <vector>

namespace virn {

// What the ant does at one move, as one symbol of the sequence the fingerprint reads.
inline constexpr std::uint16_t moveSymbol(int state, int read, int write, int turn) {
    return std::uint16_t(state << 10 | read << 6 | write << 2 | (turn & 3));
}

// The hash of a sequence that repeats with `length` symbols, fed two periods of it in order from
// any symbol on: the smallest of the polynomial hashes of its `length` rotations. It holds no
// more than a few numbers, so that a period of any length can be fed as the ant makes it.
class CycleHash {
public:
    explicit CycleHash(std::int64_t length);
    void feed(std::uint16_t symbol);
    bool done() const { return fed_ >= 2 * length_; }
    std::uint64_t value() const;  // once done

private:
    std::int64_t length_ = 0, fed_ = 0;
    std::uint64_t hash_ = 0;        // of the rotation that starts at the symbol fed next, in the second period
    std::uint64_t powerOfLength_ = 1;  // the base to the power `length`, less 1 once the first period is in
    std::uint64_t smallest_ = ~std::uint64_t(0);
};

// The smallest p dividing `count` under which the symbols repeat cyclically.
std::int64_t smallestCyclicPeriod(const std::uint16_t* symbols, std::int64_t count);

// The fingerprint of a motion one of whose periods (count >= 1 symbols, of any period it repeats
// with) is `symbols`: the hash of its smallest period.
std::uint64_t cycleFingerprint(const std::uint16_t* symbols, std::int64_t count);

}  // namespace virn
