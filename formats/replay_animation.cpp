// The replay run in pieces, a frame of the whole screen taken between pieces.
#include "formats/replay_animation.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/gif_writer.h"
#include "platform/window_view.h"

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

// The frames of an animation: the screen as it is, or the window's view of it following an ant.
class FrameMaker {
public:
    FrameMaker(const Screen& screen, const AnimationSettings& settings)
        : settings_(settings), area_(arenaAreaOf(screen.width(), screen.height())) {
        if (!zoomed()) return;
        frame_.resize(std::size_t(screen.width()) * std::size_t(screen.height()));
        view_ = centredOn({settings.zoom, 0, 0}, area_, screen.width() / 2, area_.y + area_.height / 2);
    }
    bool zoomed() const { return settings_.zoom > 1; }
    bool marked() const { return settings_.zoom >= minMarkedFactor; }

    const std::uint8_t* frame(const ProgramState& s, const Screen& screen) {
        if (!zoomed()) return screen.pixels();
        // The ants on the screen: those of the entry being replayed.
        const int most = std::min(maxAntMarks, int(s.antTable.ants.size()) - 1);
        const int count = s.replayEntry >= 1 ? std::clamp(s.antCount, 0, most) : 0;
        for (int i = 1; i <= count; ++i) {
            const Ant& ant = s.antTable.ants[std::size_t(i)];
            marks_[i - 1] = {ant.x, ant.y, ant.heading};
        }
        if (settings_.follow >= 1 && settings_.follow <= count) {
            const AntMark& ant = marks_[settings_.follow - 1];
            view_ = centredOn(view_, area_, ant.x, ant.y);
        }
        markShapesOf(view_, area_, marks_, count, *shapes_);
        drawViewFrame(screen.pixels(), screen.width(), screen.height(), view_, *shapes_, gifMarkColour, frame_.data());
        return frame_.data();
    }

private:
    const AnimationSettings& settings_;
    ViewArea area_;
    ArenaView view_;
    AntMark marks_[maxAntMarks];
    std::unique_ptr<MarkShapes> shapes_ = std::make_unique<MarkShapes>();
    std::vector<std::uint8_t> frame_;
};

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
    FrameMaker frames(screen, settings);
    if (!animation.open(path, screen.width(), screen.height(), settings.scale, settings.fps, error, frames.marked()))
        return false;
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
        animation.addFrame(frames.frame(s, screen));
    }
    pieces.stopAt = 0;
    if (runReplay(s, screen, platform, false, &pieces) == ReplayStop::interrupted) return interrupted(error);
    finishReplay(s);
    animation.addFrame(frames.frame(s, screen));
    return animation.commit(error);
}

}  // namespace virn
