// The headless platform: the same screen and text in memory, a script of keys and typed lines,
// and a virtual clock, so that pauses and step delays take no real time.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace virn {

// Thrown when the dialogue asks for input after the script has run out: the way a scripted
// session ends.
struct ScriptExhausted {};

class HeadlessPlatform : public Platform {
public:
    // Length of one step delay unit in virtual seconds.
    static constexpr double delayUnitSeconds = stepDelayUnitSeconds;

    explicit HeadlessPlatform(Screen& screen) : Platform(screen) {}

    // Script steps, taken in order.
    HeadlessPlatform& key(Key k);
    HeadlessPlatform& key(char c) { return key(Key::character(c)); }
    HeadlessPlatform& keys(std::string_view characters);           // one key per character
    HeadlessPlatform& type(std::string_view line);                 // the characters, then Enter
    HeadlessPlatform& closeRequest() { return key(Key::closeRequest()); }
    HeadlessPlatform& arrow(char letter) { return key(Key::extendedKey(letter)); }
    // A left click on screen pixel (x, y): polled as Key::click while clicks are wanted, dropped
    // unseen otherwise, as the window does.
    HeadlessPlatform& click(int x, int y);
    // The next `polls` polls find no key.
    HeadlessPlatform& waitPolls(long polls);
    // Polls find no key until the condition holds (checked at each poll and pause).
    HeadlessPlatform& waitUntil(std::function<bool()> condition);
    // Polls, pauses and step delays find no key until the virtual clock reads `seconds`: a key
    // after it arrives in the middle of whatever wait is going on then.
    HeadlessPlatform& waitUntilClock(double seconds);
    // Polls find no key until text row `row` contains `text`.
    HeadlessPlatform& waitForText(int row, std::string text);
    bool scriptDone() const { return script_.empty(); }

    // Display: any size of the mode table is available unless refused.
    bool setMode(int width, int height) override;
    void refuseModes(bool refuse) { refuseModes_ = refuse; }
    void closeDisplay() override { displayOpen_ = false; }
    bool displayOpen() const { return displayOpen_; }

    bool keyWaiting() override;
    void pause(double seconds) override;
    // The virtual clock advances by the whole wait; a key that the script has waiting by then (a
    // press at the front, or after a clock wait now over) ends the waits of the iteration. Other
    // waits' conditions are left to the polls.
    bool stepDelay(std::int32_t units) override;
    long quietPolls() override;
    void skipPolls(long polls) override;
    void showProgress(double share) override { progress_ = share; }
    void present() override { ++presents_; }
    double clock() override { return now_; }
    // A fixed seed, so that a scripted session places its ants the same way every time.
    std::uint64_t timeOfDaySeed() override { return 12345; }

    void wantClicks(bool wanted) override { clicksWanted_ = wanted; }
    bool lastClick(int& x, int& y) override;
    bool clicksWanted() const { return clicksWanted_; }

    long polls() const { return polls_; }
    long presents() const { return presents_; }
    double progress() const { return progress_; }  // the last share shown, -1 when none

protected:
    Key readKey() override;

private:
    struct Step {
        enum Kind { press, idle, until, clock } kind = press;
        Key k;
        long polls = 0;
        double seconds = 0;
        std::function<bool()> condition;
        int x = 0, y = 0;  // a click's pixel
    };
    // Drops clicks at the front that no one asked for.
    void dropUnwantedClicks();
    // Drops finished waits; true when a key is at the front.
    bool settle(bool countPoll);
    // Drops finished clock waits only; true when a key is at the front.
    bool keyByClock();

    std::deque<Step> script_;
    double now_ = 0;
    long polls_ = 0;
    long presents_ = 0;
    double progress_ = -1;
    bool refuseModes_ = false;
    bool displayOpen_ = false;
    bool clicksWanted_ = false;
    bool clicked_ = false;
    int clickX_ = 0, clickY_ = 0;
};

}  // namespace virn
