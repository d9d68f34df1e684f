// The rotations' smallest hash, kept as the symbols come, and the smallest period of a sequence.
#include "engine/cycle_fingerprint.h"

namespace virn {

namespace {

// Polynomial hashes modulo the prime 2^61 - 1, with products of 64-bit halves only (no 128-bit
// type, which not every target of the program has).
constexpr std::uint64_t prime = (std::uint64_t(1) << 61) - 1;
constexpr std::uint64_t base = 0x1f3a5c7e9b2d4f6ull % prime;

std::uint64_t reduced(std::uint64_t v) {
    v = (v & prime) + (v >> 61);
    return v >= prime ? v - prime : v;
}
// a * b modulo the prime, for a and b below it: a = au 2^31 + ad, b = bu 2^31 + bd, and 2^61 = 1.
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t low31 = (std::uint64_t(1) << 31) - 1, low30 = (std::uint64_t(1) << 30) - 1;
    const std::uint64_t au = a >> 31, ad = a & low31, bu = b >> 31, bd = b & low31;
    const std::uint64_t mid = ad * bu + au * bd, midUp = mid >> 30, midDown = mid & low30;
    return reduced(reduced(au * bu * 2 + midUp + (midDown << 31)) + ad * bd);
}
std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return reduced(a + b); }
std::uint64_t minus(std::uint64_t a, std::uint64_t b) { return a >= b ? a - b : a + prime - b; }

std::uint64_t mixed(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

CycleHash::CycleHash(std::int64_t length) : length_(length < 1 ? 1 : length) {}

// The first period builds the hash of the rotation from the first symbol, sum of v_j * base^(L-1-j)
// with v = symbol + 1. In the second, symbol v_i (the same as in the first) turns the hash of
// rotation i into that of rotation i + 1: H * base - v_i * (base^L - 1).
void CycleHash::feed(std::uint16_t symbol) {
    const std::uint64_t v = std::uint64_t(symbol) + 1;
    if (fed_ < length_) {
        hash_ = plus(times(hash_, base), v);
        powerOfLength_ = times(powerOfLength_, base);
        if (++fed_ == length_) powerOfLength_ = minus(powerOfLength_, 1);
        return;
    }
    if (done()) return;
    if (hash_ < smallest_) smallest_ = hash_;
    hash_ = minus(times(hash_, base), times(v, powerOfLength_));
    ++fed_;
}

std::uint64_t CycleHash::value() const { return mixed(smallest_ ^ mixed(std::uint64_t(length_))); }

std::int64_t smallestCyclicPeriod(const std::uint16_t* symbols, std::int64_t count) {
    if (count <= 1) return count;
    std::vector<std::int64_t> border(std::size_t(count), 0);
    for (std::int64_t i = 1; i < count; ++i) {
        std::int64_t k = border[std::size_t(i - 1)];
        while (k > 0 && symbols[i] != symbols[k]) k = border[std::size_t(k - 1)];
        border[std::size_t(i)] = k + (symbols[i] == symbols[k] ? 1 : 0);
    }
    // The smallest period of the whole text; a cyclic one only when it divides the length.
    const std::int64_t period = count - border[std::size_t(count - 1)];
    return count % period == 0 ? period : count;
}

std::uint64_t cycleFingerprint(const std::uint16_t* symbols, std::int64_t count) {
    const std::int64_t period = smallestCyclicPeriod(symbols, count);
    CycleHash hash(period);
    for (int pass = 0; pass < 2; ++pass)
        for (std::int64_t i = 0; i < period; ++i) hash.feed(symbols[i]);
    return hash.value();
}

}  // namespace virn
