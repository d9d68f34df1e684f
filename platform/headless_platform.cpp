// Headless platform: scripted keys, virtual time, an in-memory screen.
#include "platform/headless_platform.h"

namespace virn {

// Plays a scripted session with no window and no real time. The script calls append steps to a
// queue, and polls, pauses and step delays then work on its front. A virtual clock, moved only by
// pause and stepDelay, decides the clock waits. Steps are met in order, so a key behind an
// unfinished wait is not seen.
HeadlessPlatform& HeadlessPlatform::key(Key k) {
    script_.push_back(Step{Step::press, k, 0, 0, {}});
    return *this;
}

HeadlessPlatform& HeadlessPlatform::click(int x, int y) {
    Step step{Step::press, Key::click, 0, 0, {}};
    step.x = x;
    step.y = y;
    script_.push_back(std::move(step));
    return *this;
}

bool HeadlessPlatform::lastClick(int& x, int& y) {
    if (!clicked_) return false;
    x = clickX_;
    y = clickY_;
    return true;
}

// A click behind a wait is judged only when it reaches the front, by what is wanted then.
void HeadlessPlatform::dropUnwantedClicks() {
    while (!clicksWanted_ && !script_.empty() && script_.front().kind == Step::press && script_.front().k == Key::click)
        script_.pop_front();
}

HeadlessPlatform& HeadlessPlatform::keys(std::string_view characters) {
    for (char c : characters) key(c);
    return *this;
}

HeadlessPlatform& HeadlessPlatform::type(std::string_view line) {
    keys(line);
    return key(keyEnter);
}

HeadlessPlatform& HeadlessPlatform::waitPolls(long polls) {
    if (polls > 0) script_.push_back(Step{Step::idle, {}, polls, 0, {}});
    return *this;
}

HeadlessPlatform& HeadlessPlatform::waitUntil(std::function<bool()> condition) {
    script_.push_back(Step{Step::until, {}, 0, 0, std::move(condition)});
    return *this;
}

HeadlessPlatform& HeadlessPlatform::waitUntilClock(double seconds) {
    script_.push_back(Step{Step::clock, {}, 0, seconds, {}});
    return *this;
}

HeadlessPlatform& HeadlessPlatform::waitForText(int row, std::string text) {
    return waitUntil([this, row, text = std::move(text)] {
        return screen().row(row).find(text) != std::string::npos;
    });
}

bool HeadlessPlatform::setMode(int width, int height) {
    if (refuseModes_) return false;
    screen().setSize(width, height);
    displayOpen_ = true;
    return true;
}

bool HeadlessPlatform::settle(bool countPoll) {
    while (!script_.empty()) {
        dropUnwantedClicks();
        if (script_.empty()) return false;
        Step& step = script_.front();
        if (step.kind == Step::press) return true;
        if (step.kind == Step::idle) {
            if (!countPoll) return false;
            // With two polls to wait, the first leaves 1, the second drops the step and the third
            // can find a key.
            if (--step.polls <= 0) script_.pop_front();
            return false;
        }
        // A wait that is over is dropped and the loop goes on, so a key behind it arrives on this
        // same poll.
        if (step.kind == Step::clock ? now_ < step.seconds : !step.condition()) return false;
        script_.pop_front();
    }
    return false;
}

bool HeadlessPlatform::keyByClock() {
    while (!script_.empty() && script_.front().kind == Step::clock && now_ >= script_.front().seconds)
        script_.pop_front();
    dropUnwantedClicks();
    return !script_.empty() && script_.front().kind == Step::press;
}

Key HeadlessPlatform::readKey() {
    ++polls_;
    if (script_.empty()) throw ScriptExhausted{};
    if (!settle(true)) {
        // The wait that just ended was the last step, so this very poll ends the session.
        if (script_.empty()) throw ScriptExhausted{};
        return Key{};
    }
    const Step& step = script_.front();
    const Key k = step.k;
    if (k == Key::click) {
        clicked_ = true;
        clickX_ = step.x;
        clickY_ = step.y;
    }
    script_.pop_front();
    return k;
}

// Looking costs no poll: counted waits stay as they are, but a finished condition or clock wait is
// dropped.
bool HeadlessPlatform::keyWaiting() { return settle(false); }

bool HeadlessPlatform::stepDelay(std::int32_t units) {
    if (units > 0) now_ += units * delayUnitSeconds;
    return keyByClock();
}

// Only a count of polls is sure; the last step of the script is left its final poll, which ends
// the session.
long HeadlessPlatform::quietPolls() {
    if (pendingSignal != 0 || script_.empty() || script_.front().kind != Step::idle) return 0;
    return script_.front().polls - 1;
}

// The front step must be the idle one quietPolls just measured, and `polls` no more than it
// allowed: of 5 polls, 4 may go.
void HeadlessPlatform::skipPolls(long polls) {
    if (polls <= 0) return;
    polls_ += polls;
    script_.front().polls -= polls;
}

void HeadlessPlatform::pause(double seconds) {
    ++presents_;
    // A key ready now ends the pause with the clock unmoved; otherwise the whole wait passes, and
    // a clock wait it finishes is noticed at the next look.
    if (settle(false)) return;
    now_ += seconds;
}

}  // namespace virn
