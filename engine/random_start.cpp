// The colours of a random start, each a hash of the seed, the start's number and the cell.
#include "engine/random_start.h"

namespace virn {

namespace {

// The finaliser of splitmix64: every bit of the result depends on every bit of the input.
std::uint64_t mixed(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

int startColour(const RandomStart& start, std::int64_t x, std::int64_t y, int colours) {
    std::uint64_t z = mixed(start.seed + 0x9e3779b97f4a7c15ull);
    z = mixed(z ^ std::uint64_t(start.number) * 0xd1b54a32d192ed03ull);
    z = mixed(z ^ (std::uint64_t(x) * 0x8cb92ba72f3d8dd7ull + std::uint64_t(y) * 0xabc98388fb8fac03ull));
    // The top 32 bits scaled to the colours: no colour favoured by more than one part in 2^32.
    return int(((z >> 32) * std::uint64_t(colours)) >> 32);
}

}  // namespace virn
