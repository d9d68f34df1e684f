// The replay run in pieces, a frame of the whole screen taken between pieces.
#include "formats/replay_animation.h"

#include <cstdint>

#include "platform/gif_writer.h"

namespace virn {

namespace {

// The animation abandoned (its file goes with the GifAnimation) when the replay was interrupted.
bool interrupted(std::string& error) {
    error = "interrupted";
    return false;
}

// The replay counts the iterations done over the whole log the same way: past the largest
// 64-bit count it stays there.
std::int64_t saturated(__int128 value) {
    return value > INT64_MAX ? INT64_MAX : std::int64_t(value);
}

}  // namespace

std::vector<std::int64_t> frameIterations(const ProgramState& s, int frames) {
    __int128 total = 0;
    for (int h = 1; h <= s.historyCount; ++h) {
        const HistoryEntry& e = s.historyLog.entries[std::size_t(h)];
        total += __int128(e.iterations) * e.antCount;
    }
    std::vector<std::int64_t> at;
    int h = 1;
    __int128 stepsBefore = 0;  // ant-steps of the entries before entry h
    __int128 iterationsBefore = 0;  // wider than any sum of entries, as stepsBefore
    for (int k = 1; k < frames; ++k) {
        const __int128 target = (total * k + frames - 1) / frames;
        // The entry whose ant-steps reach the target; each entry moves antCount ants an iteration.
        for (; h <= s.historyCount; ++h) {
            const HistoryEntry& e = s.historyLog.entries[std::size_t(h)];
            const __int128 steps = __int128(e.iterations) * e.antCount;
            if (e.antCount > 0 && stepsBefore + steps >= target) break;
            stepsBefore += steps;
            iterationsBefore += e.iterations;
        }
        if (h > s.historyCount || target == 0) {
            at.push_back(target == 0 ? 0 : saturated(iterationsBefore));
            continue;
        }
        const int ants = s.historyLog.entries[std::size_t(h)].antCount;
        at.push_back(saturated(iterationsBefore + (target - stepsBefore + ants - 1) / ants));
    }
    return at;
}

bool animateWholeHistory(ProgramState& s, Screen& screen, Platform& platform, const AnimationSettings& settings,
                         const std::string& path, std::string& error, ReplayPoller* poller) {
    const std::vector<std::int64_t> at = frameIterations(s, settings.frames);
    GifAnimation animation;
    startReplay(s, screen, platform);
    if (!animation.open(path, screen.width(), screen.height(), settings.scale, settings.fps, error)) return false;
    ReplayPoller quiet;
    ReplayPoller& pieces = poller ? *poller : quiet;
    std::int64_t done = 0;
    for (const std::int64_t target : at) {
        // Frames that fall on the same iteration show the same picture.
        if (target > done) {
            pieces.stopAt = target;
            if (runReplay(s, screen, platform, false, &pieces) == ReplayStop::interrupted) return interrupted(error);
            done = target;
        }
        animation.addFrame(screen.pixels());
    }
    pieces.stopAt = 0;
    if (runReplay(s, screen, platform, false, &pieces) == ReplayStop::interrupted) return interrupted(error);
    finishReplay(s);
    animation.addFrame(screen.pixels());
    return animation.commit(error);
}

}  // namespace virn
