// The census of one rule: one ant on an empty grid without walls, run until a highway or a trap is
// proven, the move limit is reached, or the grid outgrows its memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/random_start.h"
#include "engine/turmite.h"

namespace virn {

enum class CensusClass { highway, trap, undecided, tooBig };

// The class as the census writes it: "highway", "trap", "undecided", "too-big".
const char* censusClassName(CensusClass kind);

struct CensusResult {
    CensusClass kind = CensusClass::undecided;
    // For a highway or a trap: moves per repeat, displacement per repeat (x right, y down) and the
    // first move n (moves count from 0) from which the position before move m + period is the
    // position before move m plus (dx, dy), for every m >= n. All 0 otherwise.
    std::int64_t period = 0, dx = 0, dy = 0, onset = 0;
    std::int64_t moves = 0;              // moves made
    std::int64_t cells = 0;              // distinct cells visited (the start cell included)
    std::int64_t width = 0, height = 0;  // the bounding box of the visited cells
    // Of a highway or a trap when fingerprints are asked for: the same for the same motion
    // wherever, whenever and in whichever direction it runs (engine/cycle_fingerprint.h).
    std::uint64_t fingerprint = 0;
    bool stopped = false;                // ended early by CensusWatch::stop: nothing is decided
};

struct CensusLimits {
    std::int64_t moves = 100'000'000;        // at most this many moves
    std::size_t memoryBytes = std::size_t(1) << 30;  // the grid's share of memory: beyond it, too-big
};

// The longest period the census looks for (a highway with a longer one stays undecided).
inline constexpr std::int64_t censusMaxPeriod = 131'071;

// Shared with another thread while a rule runs.
struct CensusWatch {
    std::atomic<bool> stop{false};       // set from outside: the run ends soon with `stopped`
    std::atomic<std::int64_t> moves{0};  // moves made so far, added to every few million moves
};

class UnboundedField;

// Where a rule's run starts, and what it reports beyond its class.
struct CensusStart {
    RandomStart square;        // box 0: an empty grid
    bool fingerprint = false;  // the fingerprint of a highway or a trap
};

// The table of a rule the census runs: letters (2 to 16 of L, R, F, B) or a turmite's notation.
// False for anything else.
bool censusTable(std::string_view rule, Turmite& table);

// Shown the field as it stands when the rule's run ends (the moves made are the result's), on the
// thread that runs the rule; not for a run stopped from outside.
using CensusFieldSink = std::function<void(const UnboundedField& field, const CensusResult& result)>;

// Runs the rule (2 to 16 letters of L, R, F, B, the first the move on an empty cell, or a turmite
// table) for one ant that starts heading up (in internal state 0) on an empty grid or the square
// of `start`, and classifies it. Anything else is left undecided after 0 moves. Uses no shared
// state: any number of threads may run it at once.
CensusResult censusRule(std::string_view rule, const CensusLimits& limits, CensusWatch* watch = nullptr,
                        const CensusFieldSink* atEnd = nullptr, const CensusStart& start = {});

}  // namespace virn
