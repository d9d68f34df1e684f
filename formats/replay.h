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
    paused,        // a key other than F and S
    closeRequest,  // the close request
};

// Reports progress of a headless replay: called at each entry's start and end and every few
// million iterations with the iterations done and the total of the log.
struct ReplayProgress {
    void (*report)(void* context, std::int64_t done, std::int64_t total) = nullptr;
    void* context = nullptr;
    // When above 0, runReplay returns ReplayStop::paused right after the iteration that brings the
    // iterations done to this count, so that a caller can take the picture there and go on.
    std::int64_t stopAt = 0;
};

// The replay's start: the screen cleared with its title, status hint and border; the delay saved;
// the start pattern painted when it is part of the picture; no delay for a fast replay; entry 1
// (if any) ready to run.
void startReplay(ProgramState& state, Screen& screen, Platform& platform);

// Row 1's "(replaying history, F S for speed, any to pause)".
void showReplayStatus(Screen& screen);

// Replays from the working values on (the iteration after replayIteration of replayEntry) until
// the log is done. With `keys` the keyboard is polled as the replay's rules say, and F and S change
// the speed; without, it is never polled. Allocates nothing.
ReplayStop runReplay(ProgramState& state, Screen& screen, Platform& platform, bool keys,
                     const ReplayProgress* progress = nullptr);

// The key poll of one replay iteration: F and S change the speed and the replay goes on; true when
// the replay stops for the key (the close request or any other key), with the reason in `stop`.
bool replayKeyStops(ProgramState& state, Platform& platform, ReplayStop& stop);

// The end of a replay: the saved delay back, and the last entry's run ready to be continued.
void finishReplay(ProgramState& state);

// A halt of the paused replay: the log ends at this iteration of this entry, which becomes the run
// to continue, and the saved delay is back.
void haltReplay(ProgramState& state);

// A whole fast replay of the log with no keys (the batch renderer): start, every entry, finish.
void replayWholeHistory(ProgramState& state, Screen& screen, Platform& platform,
                        const ReplayProgress* progress = nullptr);

}  // namespace virn
