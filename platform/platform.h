// The one seam to the outside world: display, keyboard, pauses, the step delay and the clock.
// Two implementations: the SDL window for users and the headless one for tests and batch work.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace virn {

// What a polled keyboard gives: nothing, one character, or an extended key (a zero character and
// the key's console scan code as a letter, 'H' for up, 'k' for the close request). The keys have
// names below; the window maps its own keys to them.
struct Key {
    char ch = 0;
    char extended = 0;

    static constexpr Key character(char c) { return Key{c, 0}; }
    static constexpr Key extendedKey(char letter) { return Key{0, letter}; }
    static constexpr Key closeRequest() { return Key{0, 'k'}; }

    constexpr bool none() const { return ch == 0 && extended == 0; }
    constexpr bool isClose() const { return ch == 0 && extended == 'k'; }
    constexpr bool isExtended() const { return ch == 0 && extended != 0; }
    // The character in upper case; 0 for no key and for extended keys.
    constexpr char upper() const { return (ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch; }
    // The key as the text a polled keyboard gives: "", "a" or "\0H".
    std::string text() const;
    bool operator==(const Key&) const = default;

    // Keys that type a control character.
    static const Key enter, backspace, escape, tab;
    // The cursor block, which the keypad with Num Lock off sends too (its 7 is home, 3 page down).
    static const Key up, down, left, right, home, end, pageUp, pageDown, insert, del;
    static const Key f1, f2, f3, f4, f5, f6, f7, f8, f9, f10;
    // A left click on the picture, given only while the dialogue asks for clicks (see
    // Platform::wantClicks); no key of the keyboard gives it.
    static const Key click;
};

inline constexpr char keyEnter = 13;
inline constexpr char keyBackspace = 8;
inline constexpr char keyEscape = 27;

inline constexpr Key Key::enter = Key::character(keyEnter);
inline constexpr Key Key::backspace = Key::character(keyBackspace);
inline constexpr Key Key::escape = Key::character(keyEscape);
inline constexpr Key Key::tab = Key::character('\t');
inline constexpr Key Key::up = Key::extendedKey('H');
inline constexpr Key Key::down = Key::extendedKey('P');
inline constexpr Key Key::left = Key::extendedKey('K');
inline constexpr Key Key::right = Key::extendedKey('M');
inline constexpr Key Key::home = Key::extendedKey('G');
inline constexpr Key Key::end = Key::extendedKey('O');
inline constexpr Key Key::pageUp = Key::extendedKey('I');
inline constexpr Key Key::pageDown = Key::extendedKey('Q');
inline constexpr Key Key::insert = Key::extendedKey('R');
inline constexpr Key Key::del = Key::extendedKey('S');
inline constexpr Key Key::f1 = Key::extendedKey(';');
inline constexpr Key Key::f2 = Key::extendedKey('<');
inline constexpr Key Key::f3 = Key::extendedKey('=');
inline constexpr Key Key::f4 = Key::extendedKey('>');
inline constexpr Key Key::f5 = Key::extendedKey('?');
inline constexpr Key Key::f6 = Key::extendedKey('@');
inline constexpr Key Key::f7 = Key::extendedKey('A');
inline constexpr Key Key::f8 = Key::extendedKey('B');
inline constexpr Key Key::f9 = Key::extendedKey('C');
inline constexpr Key Key::f10 = Key::extendedKey('D');
inline constexpr Key Key::click = Key::extendedKey('\xFF');

// The length of one step delay unit, in seconds, on every platform.
inline constexpr double stepDelayUnitSeconds = 0.375e-6;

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
    // While wanted, a left click (press and release on one pixel, the picture not dragged) comes
    // as Key::click, in turn with the keys; otherwise the mouse never reaches the dialogue. Only a
    // section that places things by pointing asks for them, and it stops asking when it leaves:
    // clicks still queued are then dropped, so no other section sees one.
    virtual void wantClicks(bool wanted) { (void)wanted; }
    // The screen pixel of the click most recently polled; false when no click has been.
    virtual bool lastClick(int& x, int& y) {
        (void)x, (void)y;
        return false;
    }
    // A load is about to ask for a file name (`accept` lists the extensions it takes, ".vrn,.png"),
    // or has stopped asking (nullptr). A platform whose files live outside the program (a web
    // page) offers its own file picker then: the chosen file is put where the name finds it, and
    // its name typed as the answer.
    virtual void offerFiles(const char* accept) { (void)accept; }
    // A save has put the complete file `path` in place: a web page hands it to the user as a
    // download.
    virtual void fileWritten(const std::string& path) { (void)path; }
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
