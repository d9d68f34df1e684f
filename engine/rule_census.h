// The census of one rule (a letter rule or a turmite): one ant on an empty grid without walls, or
// on a random start's square, run until a highway or a trap is proven, the move limit is reached,
// or the grid outgrows its memory; a run that can be paused, saved as bytes and resumed from them
// exactly.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/random_start.h"
#include "engine/turmite.h"
#include "platform/byte_stream.h"

namespace virn {

class UnboundedField;
struct Highway;
class HighwayDetector;
class OnsetSearch;
class ReplayOnsetSearch;

enum class CensusClass { highway, trap, undecided, tooBig };

// The class as the census writes it: "highway", "trap", "undecided", "too-big".
const char* censusClassName(CensusClass kind);

struct CensusResult {
    CensusClass kind = CensusClass::undecided;
    // For a highway: moves per repeat, displacement per repeat (x right, y down) and the first
    // move n (moves count from 0) from which the position before move m + period is the position
    // before move m plus (dx, dy), for every m >= n. For a trap: the fewest moves after which
    // position, heading, internal state and field are all as before, drift 0, and the first move
    // from which the path repeats with that period (0 for a letter rule, whose traps repeat from
    // the start; a turmite may reach its trap after moves that never come back). All 0 otherwise.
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
    // How the run goes, not what it finds: moves between looks at the watch (a few milliseconds'
    // work), and the moves after which a page the ant has left is compressed.
    std::int64_t watchEvery = std::int64_t(1) << 22;
    std::int64_t pagesColdAfter = std::int64_t(1) << 24;
};

// The longest period the census looks for (a highway with a longer one stays undecided). A
// period P shows once the run has made about 128 P moves.
inline constexpr std::int64_t censusMaxPeriod = 1'048'575;

// Shared with another thread while a rule runs.
struct CensusWatch {
    std::atomic<bool> stop{false};       // set from outside: the run ends soon with `stopped`
    std::atomic<bool> park{false};       // set from outside: run() returns `parked` soon
    std::atomic<std::int64_t> moves{0};  // moves made so far, added to every few million moves
    std::atomic<std::int64_t> ruleMoves{0};     // the running rule's move count, as often
    std::atomic<bool> findingOnset{false};      // the rule is proven and its onset is looked for
};

// Shown the field as it stands when the rule's run ends (the moves made are the result's; for a
// highway before its onset is looked for), on the thread that runs the rule; not for a run
// stopped from outside.
using CensusFieldSink = std::function<void(const UnboundedField& field, const CensusResult& result)>;

// Where a rule's run starts, and what it reports beyond its class.
struct CensusStart {
    RandomStart square;        // box 0: an empty grid
    bool fingerprint = false;  // the fingerprint of a highway or a trap
};

// The table of a rule the census runs: letters (2 to 16 of L, R, F, B) or a turmite's notation.
// False for anything else.
bool censusTable(std::string_view rule, Turmite& table);

// One rule's census, which a watch can pause at a moment where it can be saved.
class RuleCensus {
public:
    // The rule: 2 to 16 letters of L, R, F, B, the first the move on an empty cell, or a turmite's
    // table, for one ant that starts heading up (in internal state 0) on an empty grid or the
    // square of `start`. Anything else is decided at once as undecided after 0 moves.
    RuleCensus(std::string_view rule, const CensusLimits& limits, const CensusStart& start = {});
    ~RuleCensus();
    RuleCensus(const RuleCensus&) = delete;
    RuleCensus& operator=(const RuleCensus&) = delete;

    enum class Outcome { decided, stopped, parked };
    // Goes on until the rule is decided; returns earlier with `stopped` when the watch's stop is
    // set (nothing is decided, and the census cannot go on) or with `parked` when its park is set
    // (the census may be saved, and goes on with the next run()). `atEnd`, when given, is shown
    // the field when the run ends.
    Outcome run(CensusWatch* watch = nullptr, const CensusFieldSink* atEnd = nullptr);
    bool decided() const { return phase_ == Phase::decided; }
    std::int64_t moves() const;  // the moves the ant has made (fewer while the onset is looked for)
    const CensusResult& result() const { return result_; }  // once decided

    // The census as it stands between two run() calls, as bytes; restore() takes them into a
    // census just made with the same rule and limits, and is false (leaving it unusable) when
    // they are not such a census.
    void save(ByteWriter& out) const;
    bool restore(ByteReader& in);

private:
    // A letter rule's onset is found by undoing moves (onset); a turmite's, whose moves need not
    // be undone, by a second run from the start (replay).
    enum class Phase { running, onset, replay, decided };
    enum class Progress { done, stopped, parked, tooBig, trap };

    Progress runTo(std::int64_t target, std::int64_t logFrom, bool parkable, CensusWatch* watch);
    Outcome runForward(CensusWatch* watch);
    Outcome proven(const Highway& highway, std::int64_t logged);
    Outcome findOnset(CensusWatch* watch);
    Outcome replayOnset(CensusWatch* watch);
    Outcome trapped(CensusWatch* watch);
    std::unique_ptr<UnboundedField> freshField() const;
    void describeField();
    void decide(CensusClass kind);

    std::string rule_;
    Turmite table_;
    CensusLimits limits_;
    CensusStart start_;
    std::unique_ptr<UnboundedField> field_;
    std::vector<std::uint8_t> log_;
    std::vector<std::uint8_t> reads_;  // what the logged moves read, for a turmite or a fingerprint
    Phase phase_ = Phase::running;
    std::int64_t examinationEnd_ = 0;  // the move at which the next examination ends
    std::unique_ptr<HighwayDetector> detector_;
    std::unique_ptr<OnsetSearch> onset_;  // the highway proven and the search of its onset
    std::unique_ptr<ReplayOnsetSearch> replay_;  // a turmite's, in the second run
    const CensusFieldSink* atEnd_ = nullptr;  // within run()
    CensusResult result_;
};

// What a saved census depends on besides the rule and the limits: the layout of its bytes and
// the compressor of its pages, whose output decides when memory runs out.
std::string censusStateVersion();

// Runs the census of one rule to its end (a watch given may stop it, and is never asked to park).
// Uses no shared state: any number of threads may run it at once.
CensusResult censusRule(std::string_view rule, const CensusLimits& limits, CensusWatch* watch = nullptr,
                        const CensusFieldSink* atEnd = nullptr, const CensusStart& start = {});

}  // namespace virn
