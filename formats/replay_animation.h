// Animations of a replay: the whole history replayed headlessly, with frames taken at points evenly
// spaced in ant-steps and written as one looping GIF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/program_state.h"
#include "formats/replay.h"
#include "platform/platform.h"

namespace virn {

struct AnimationSettings {
    int frames = 200;
    double fps = 20;
    int scale = 1;
    // Above 1, each frame shows what the window shows at this zoom (a factor of its table) while
    // it follows ant `follow` of the run being replayed: the arena zoomed about the ant, kept in
    // the middle as far as the arena's edges allow, and from 4x up the ants marked. A frame whose
    // run has no such ant keeps the view of the frame before.
    int zoom = 1;
    int follow = 1;
};

// The iterations done (over the whole log) at which frames 1..frames-1 are taken: the first at
// which the ant-steps done reach k / frames of all the log's ant-steps. The last frame is the
// finished picture.
std::vector<std::int64_t> frameIterations(const ProgramState& state, int frames);

// A whole fast replay of the log, as replayWholeHistory does, that also writes its frames to
// `path`; the screen is left as the still picture. The frames are taken at the poller's stop
// points, so its own stopAt is not used. False with `error` set when the animation cannot be
// written, or when the poller was interrupted (poller->interrupted() tells which); either way no
// partial file is left.
bool animateWholeHistory(ProgramState& state, Screen& screen, Platform& platform, const AnimationSettings& settings,
                         const std::string& path, std::string& error, ReplayPoller* poller = nullptr);

}  // namespace virn
