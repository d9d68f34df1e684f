// The window's title: its text, its measured speed, and when it changes.
#include "platform/window_title.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace virn {

namespace {

// Appends to the title at `used`, never past its end; returns the new length.
template <typename... Values>
std::size_t append(char* title, std::size_t size, std::size_t used, const char* format, Values... values) {
    if (used >= size) return used;
    const int written = std::snprintf(title + used, size - used, format, values...);
    // snprintf returns the length the whole text needed, so a cut text is counted as size - 1,
    // where its zero stands: 10 characters added at 250 of 256 give 255, and later parts then add
    // nothing.
    return written < 0 ? used : std::min(size - 1, used + std::size_t(written));
}

std::size_t appendSpeed(const TitleParts& parts, char* title, std::size_t size, std::size_t used) {
    if (!parts.knowsDelay) return used;
    const std::int32_t delay = parts.delay;
    if (!parts.countsMoves) {
        // A delay of 0 or less would divide by zero or turn the speed negative; the 0 put here is
        // never printed, as the next line returns first.
        const double moves = delay > 0 ? 1.0 / (double(delay) * stepDelayUnitSeconds) : 0;
        if (delay <= 0) return append(title, size, used, "  full speed");
        if (moves >= 1e6) return append(title, size, used, "  %.1f M moves/s", moves / 1e6);
        if (moves >= 1e3) return append(title, size, used, "  %.1f k moves/s", moves / 1e3);
        return append(title, size, used, "  %.0f moves/s", moves);
    }
    used = delay <= 0 ? append(title, size, used, "  full speed") : append(title, size, used, "  delay %d", int(delay));
    if (parts.measuredRate < 0) return used;
    char rate[32];
    formatRate(parts.measuredRate, rate, sizeof rate);
    // The rate follows either wording: "full speed, RATE moves/s" or "delay 128: RATE moves/s".
    return append(title, size, used, "%s %s moves/s", delay <= 0 ? "," : ":", rate);
}

}  // namespace

void composeTitle(const TitleParts& parts, char* title, std::size_t size) {
    if (size == 0) return;
    std::size_t used = append(title, size, 0, "VIRN");
    if (parts.progress >= 0) used = append(title, size, used, " - replaying history %d%%", parts.progress);
    if (parts.pointerOver)
        used = append(title, size, used, "  x %d y %d colour %d  zoom %dx", parts.x, parts.y, parts.colour, parts.zoom);
    if (parts.followedAnt != 0) used = append(title, size, used, "  following ant %d", parts.followedAnt);
    if (parts.highwayNote && *parts.highwayNote) used = append(title, size, used, "  %s", parts.highwayNote);
    // The speed comes last, so it is the first part lost when the title is cut.
    appendSpeed(parts, title, size, used);
}

void TitleSpeed::sample(std::int64_t nanos, std::int32_t delay, std::uint64_t moves) {
    if (delay != delay_) {
        delay_ = delay;
        rate_.clear();
        shown_ = -1;
        // Lets this very call renew the figure instead of waiting out the old delay's quarter
        // second.
        renewAt_ = 0;
    }
    rate_.sample(nanos, moves);
    // The count is sampled on each call, even when the shown figure is not yet due.
    if (nanos < renewAt_) return;
    renewAt_ = nanos + renewNanos;
    double rate = 0;
    shown_ = rate_.perSecond(rate) ? rate : -1;
}

void WindowTitle::messageShown(std::int64_t nanos) { messageUntil_ = nanos + messageNanos; }

const char* WindowTitle::update(const TitleParts& parts, std::int64_t nanos) {
    if (messageUntil_ != 0) {
        if (nanos < messageUntil_) return nullptr;
        messageUntil_ = 0;
        // A composed title begins with "VIRN", so it cannot equal an empty one and is returned
        // below even if the parts did not change during the message.
        shown_[0] = 0;  // whatever the window shows now, the next title differs
    }
    char title[capacity];
    composeTitle(parts, title, sizeof title);
    if (std::strcmp(title, shown_) == 0) return nullptr;
    std::memcpy(shown_, title, sizeof shown_);
    return shown_;
}

bool WindowTitle::noteProgress(double share, std::int64_t nanos) {
    // The end of a task is reported at once, whatever progressAt_ says, and only the first time.
    if (share < 0) {
        if (progress_ < 0) return false;
        progress_ = -1;
        return true;
    }
    // Rounds down: a share of 0.999 gives 99, and 100 needs the full 1.
    const int percent = int(std::clamp(share, 0.0, 1.0) * 100);
    // A percent that comes too early is not stored, so a later call can still report it.
    if (percent == progress_ || nanos < progressAt_) return false;
    progress_ = percent;
    progressAt_ = nanos + progressNanos;
    return true;
}

}  // namespace virn
