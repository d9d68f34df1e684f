// Headless platform: scripted keys, virtual time, an in-memory screen.
#include "screen/headless_platform.h"

namespace virn {

HeadlessPlatform& HeadlessPlatform::key(Key k) {
    script_.push_back(Step{Step::press, k, 0, {}});
    return *this;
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
    if (polls > 0) script_.push_back(Step{Step::idle, {}, polls, {}});
    return *this;
}

HeadlessPlatform& HeadlessPlatform::waitUntil(std::function<bool()> condition) {
    script_.push_back(Step{Step::until, {}, 0, std::move(condition)});
    return *this;
}

HeadlessPlatform& HeadlessPlatform::waitForText(int row, std::string text) {
    // The row is read each time the step is checked, not when it is queued.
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

// Moves the script up to its next key press and tells whether one is at the front. Met conditions
// are dropped whoever asks, but an idle step counts down only with countPoll set, so keyWaiting()
// and pause() cannot use up polls meant for readKey().
bool HeadlessPlatform::settle(bool countPoll) {
    while (!script_.empty()) {
        Step& step = script_.front();
        if (step.kind == Step::press) return true;
        if (step.kind == Step::idle) {
            if (!countPoll) return false;
            // After waitPolls(2), the first readKey() leaves 1, the second removes the step, and a
            // key queued behind it comes on the third.
            if (--step.polls <= 0) script_.pop_front();
            return false;
        }
        if (!step.condition()) return false;
        script_.pop_front();
    }
    return false;
}

Key HeadlessPlatform::readKey() {
    ++polls_;
    if (script_.empty()) throw ScriptExhausted{};
    if (!settle(true)) {
        // settle() may just have removed the last step, leaving no key to come.
        if (script_.empty()) throw ScriptExhausted{};
        return Key{};
    }
    Key k = script_.front().k;
    script_.pop_front();
    return k;
}

bool HeadlessPlatform::keyWaiting() { return settle(false); }

void HeadlessPlatform::pause(double seconds) {
    ++presents_;
    // A key ready to be read ends the pause with no virtual time passed, though the present is
    // counted.
    if (settle(false)) return;
    now_ += seconds;
}

}  // namespace virn
