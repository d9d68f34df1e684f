// The one seam to the outside world: display, keyboard, pauses, the step delay and the clock.
// Two implementations: the SDL window for users and the headless one for tests and batch work.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace virn {

// What a polled keyboard gives: nothing, one character, or an extended key (a zero character and
// a letter: 'H' up, 'P' down, 'K' left, 'M' right, 'k' the close request).
struct Key {
    char ch = 0;
    char extended = 0;

    static Key character(char c) { return Key{c, 0}; }
    static Key extendedKey(char letter) { return Key{0, letter}; }
    static Key closeRequest() { return Key{0, 'k'}; }

    bool none() const { return ch == 0 && extended == 0; }
    bool isClose() const { return ch == 0 && extended == 'k'; }
    bool isExtended() const { return ch == 0 && extended != 0; }
    // The character in upper case; 0 for no key and for extended keys.
    char upper() const { return (ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch; }
    // The key as the text a polled keyboard gives: "", "a" or "\0H".
    std::string text() const;
    bool operator==(const Key&) const = default;
};

inline constexpr char keyEnter = 13;
inline constexpr char keyBackspace = 8;
inline constexpr char keyEscape = 27;

class Platform {
public:
    explicit Platform(Screen& screen) : screen_(screen) {}
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Screen& screen() { return screen_; }

    // Switches the display to a graphics screen of the given size and resizes the Screen,
    // clearing it; false when the display cannot provide it (the Screen is then unchanged).
    virtual bool setMode(int width, int height) = 0;
    // Closes the graphics screen at the end of the program.
    virtual void closeDisplay() = 0;

    // Returns at once with the next key, or no key. A pending signal becomes a failure here.
    Key pollKey() {
        if (pendingSignal != 0) raisePendingSignal();
        return readKey();
    }
    // True when a key is waiting; it stays queued.
    virtual bool keyWaiting() = 0;
    // Pauses up to the given seconds, returning early as soon as a key is waiting (it stays queued).
    virtual void pause(double seconds) = 0;
    // The wait after each ant's move: `units` delay units of a fixed, short length. Ends early and
    // returns true as soon as a key (or the close request) is waiting, so that the caller can skip
    // the remaining waits of the iteration; false after a full wait.
    virtual bool stepDelay(std::int32_t units) = 0;
    // How many of the next polls are sure to find no key (0 when that is not known): a loop may
    // step that many iterations between two polls and account for them with skipPolls.
    virtual long quietPolls() { return 0; }
    // Counts `polls` polls that would have found no key, without making them; at most quietPolls().
    virtual void skipPolls(long polls) { (void)polls; }
    // Shows how far a long task has come, as a share 0..1 (the window in its title, a few times a
    // second at most); a negative share ends the display.
    virtual void showProgress(double share) { (void)share; }
    // Presents the screen now (the window also presents by itself at frame deadlines).
    virtual void present() = 0;
    // Seconds on a monotonic clock.
    virtual double clock() = 0;
    // A seed taken from the time of day.
    virtual std::uint64_t timeOfDaySeed() = 0;

    // Set by the signal handlers: the failure code that the next key poll raises.
    static volatile std::sig_atomic_t pendingSignal;

protected:
    virtual Key readKey() = 0;

private:
    [[noreturn]] static void raisePendingSignal();
    Screen& screen_;
};

// Poll; with no key pause up to 1 second and poll again, until a key comes.
Key waitForKey(Platform& platform);

// Prints the prompt at the cursor and reads one typed line with echo (Backspace edits, Enter
// ends, the cursor then moves to the next row). The line prompt yields the first comma-separated
// field with leading blanks removed; the raw one yields the whole line.
std::string linePrompt(Platform& platform, std::string_view prompt);
std::string rawLinePrompt(Platform& platform, std::string_view prompt);
// The line prompt for names: it also takes the letters beyond ASCII that the font draws, as their
// Latin-1 codes (see utf8FromLatin1).
std::string namePrompt(Platform& platform, std::string_view prompt);
// The first comma-separated field of a typed line, leading blanks removed.
std::string firstField(std::string line);

}  // namespace virn
