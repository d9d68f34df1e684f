// Replay: rebuilding the picture of the history log from an empty screen by running every
// recorded run again, with the working values kept in the ProgramState so that a replay
// interrupted by the exit confirmation resumes where it was.
#pragma once

#include <cstdint>

#include "engine/program_state.h"
#include "platform/platform.h"

namespace virn {

// Why runReplay returned.
enum class ReplayStop {
    finished,      // every entry replayed
    paused,        // a key other than F and S, or the poller's stopAt reached
    closeRequest,  // the close request
    interrupted,   // the poller was interrupted
};

// The replay's work counted in ant-steps: a cell that the cleanser or a paint goes over takes about
// this share of the time of one ant-step.
inline constexpr int cellsPerAntStep = 4;

// The work of replaying the whole log: each entry's iterations times its ants, its cleanser passes
// times the arena's cells, and the cells its late paints (and the pattern painted first) cover, all
// in ant-steps. It saturates at the largest 64-bit count.
std::int64_t replayWork(const ProgramState& state);

// What a headless replay asks as it goes, as a countdown and an interrupted flag: the replay counts
// down about a million ant-steps of work between polls (and polls at each entry's start and end),
// so that the tight loop never looks at anything, and at each poll calls innerPoll with the work
// done and that of the whole log (replayWork). innerPoll may report them and look for a request to stop, and returns
// interrupted(); once that is true the replay returns ReplayStop::interrupted at that poll with its
// working values as they stand, so that another runReplay goes on from there.
class ReplayPoller {
public:
    virtual ~ReplayPoller() = default;
    // Called when the countdown runs out; this one only returns interrupted().
    virtual bool innerPoll(std::int64_t done, std::int64_t total);
    bool interrupted() const { return interrupted_; }
    void setInterrupted() { interrupted_ = true; }
    void resetInterrupted() { interrupted_ = false; }
    // When above 0, runReplay returns ReplayStop::paused right after the iteration that brings the
    // iterations done to this count, so that a caller can take the picture there and go on.
    std::int64_t stopAt = 0;

private:
    bool interrupted_ = false;
};

// The replay's start: the screen cleared with its title, status hint and border; the delay saved;
// the start pattern painted when it is part of the picture; no delay for a fast replay; entry 1
// (if any) ready to run.
void startReplay(ProgramState& state, Screen& screen, Platform& platform);

// Row 1's "(replaying history, F S for speed, any to pause)".
void showReplayStatus(Screen& screen);

// Replays from the working values on (the iteration after replayIteration of replayEntry) until
// the log is done, asking `poller` (when given) as it goes. With `keys` the keyboard is polled as
// the replay's rules say, and F and S change the speed; without, it is never polled. Allocates
// nothing.
ReplayStop runReplay(ProgramState& state, Screen& screen, Platform& platform, bool keys,
                     ReplayPoller* poller = nullptr);

// The key poll of one replay iteration: F and S change the speed and the replay goes on; true when
// the replay stops for the key (the close request or any other key), with the reason in `stop`.
bool replayKeyStops(ProgramState& state, Platform& platform, ReplayStop& stop);

// The end of a replay: the saved delay back, and the last entry's run ready to be continued.
void finishReplay(ProgramState& state);

// A halt of the paused replay: the log ends at this iteration of this entry, which becomes the run
// to continue, and the saved delay is back.
void haltReplay(ProgramState& state);

// A whole fast replay of the log with no keys (the batch renderer): start, every entry, finish.
// An interrupted replay returns ReplayStop::interrupted before the finish, so that runReplay and
// finishReplay may go on from where it stopped.
ReplayStop replayWholeHistory(ProgramState& state, Screen& screen, Platform& platform,
                              ReplayPoller* poller = nullptr);

}  // namespace virn
