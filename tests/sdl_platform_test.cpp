// The SDL window under SDL's dummy (or offscreen) video driver: events pushed into SDL's queue come
// out as the program's keys, window keys are used up, pauses and step delays keep the window
// responsive, and F12 saves the screen without replacing any file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/png_writer.h"
#include "platform/sdl/sdl_test_hooks.h"

namespace fs = std::filesystem;
using virn::Key;
using namespace virn::sdltest;

namespace {

// Opens the window at 640 x 480 under the driver the environment names, falling back to the
// offscreen driver when that one cannot make a window.
std::unique_ptr<virn::WindowPlatform> openWindow(virn::Screen& screen, std::string& error) {
    // The first attempt uses the driver already set in the environment, the second the offscreen
    // one. The changed variable stays set afterwards, so later windows in this process start with
    // the driver that worked.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto platform = virn::createSdlPlatform(screen, error);
        if (platform && platform->setMode(640, 480)) return platform;
        // A failed setMode gives no reason through `error`, so one is written here. When no
        // platform was made at all, the text from createSdlPlatform is kept for the skip message.
        if (platform) error = "no window could be made";
        // The platform that could not make a window is destroyed before the driver is changed and
        // a second one is created.
        platform.reset();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    return nullptr;
}

// The screen is declared before the platform so that it outlives it: members are destroyed in
// reverse order, and the platform was created on a reference to this screen.
struct SdlWindow : ::testing::Test {
    virn::Screen screen;
    std::unique_ptr<virn::WindowPlatform> platform;

    void SetUp() override {
        std::string error;
        platform = openWindow(screen, error);
        // A skip raised in SetUp also keeps the test body from running, so the tests may use
        // `platform` without checking it for null.
        if (!platform) GTEST_SKIP() << "no SDL video driver works here: " << error;
    }
    // Everything queued so far, after one pump of the events.
    std::vector<Key> drain() {
        std::vector<Key> keys;
        // The pushed events sit in SDL's queue until something pumps it. The result of keyWaiting
        // is ignored, as the call is made for the pumping; the loop then polls until a key reports
        // none.
        platform->keyWaiting();
        for (Key k = platform->pollKey(); !k.none(); k = platform->pollKey()) keys.push_back(k);
        return keys;
    }
};

// Extended keys print as a backslash, a zero and their letter, other keys as their code and a
// blank. The letter a followed by the up arrow reads "97 \0H".
std::string describe(const std::vector<Key>& keys) {
    std::string s;
    for (const Key& k : keys) s += k.isExtended() ? std::string("\\0") + k.extended : std::to_string(int(k.ch)) + " ";
    return s;
}

// Typed characters arrive as text events and the other keys as key-down events. Each must give its
// key exactly once, although a real key press can produce both kinds of event.
TEST_F(SdlWindow, EventsBecomeTheProgramsKeys) {
    const Key enter = Key::character(virn::keyEnter);
    struct Case {
        const char* name;
        std::function<void(virn::WindowPlatform&)> push;
        std::vector<Key> expected;
    };
    // One window serves all rows in turn, so a row has to leave nothing queued, or its leftover
    // key would show up in the next row's result. The é of the third row is two bytes in UTF-8 but
    // must come out as the single code E9.
    const std::vector<Case> cases = {
        {"typed a", [](auto&) { pushText("a"); }, {Key::character('a')}},
        {"typed text", [](auto&) { pushText("Hi 5!"); },
         {Key::character('H'), Key::character('i'), Key::character(' '), Key::character('5'), Key::character('!')}},
        {"a letter the font draws comes as its Latin-1 code", [](auto&) { pushText("\xC3\xA9x"); },
         {Key::character('\xE9'), Key::character('x')}},
        {"characters the font lacks are refused whole", [](auto&) { pushText("\xE2\x82\xAC\xE4\xB8\xAD\xC2\x85y"); },
         {Key::character('y')}},
        {"key down of a letter gives no second a", [](auto&) { pushKeyDown(KeyName::letterA); }, {}},
        {"backspace and its repeat", [](auto&) { pushKeyDown(KeyName::backspace); pushKeyDown(KeyName::backspace, false, true); },
         {Key::character(virn::keyBackspace), Key::character(virn::keyBackspace)}},
        {"enter, keypad enter, no repeat", [](auto&) {
             // Three events give two keys, because a held enter must not answer several questions
             // in a row; backspace and the arrows do repeat.
             pushKeyDown(KeyName::enter); pushKeyDown(KeyName::keypadEnter); pushKeyDown(KeyName::enter, false, true); },
         {enter, enter}},
        {"escape", [](auto&) { pushKeyDown(KeyName::escape); }, {Key::character(virn::keyEscape)}},
        {"arrows with repeat", [](auto&) {
             // The letters expected are the console scan codes read as characters: H is 72 for up,
             // P is 80 for down, K is 75 for left and M is 77 for right.
             pushKeyDown(KeyName::up); pushKeyDown(KeyName::down); pushKeyDown(KeyName::left);
             pushKeyDown(KeyName::right); pushKeyDown(KeyName::right, false, true); },
         {Key::extendedKey('H'), Key::extendedKey('P'), Key::extendedKey('K'), Key::extendedKey('M'), Key::extendedKey('M')}},
        {"alt+F4 closes, F4 alone is a key", [](auto&) { pushKeyDown(KeyName::f4); pushKeyDown(KeyName::f4, true); },
         {Key::extendedKey('>'), Key::closeRequest()}},
        {"quit", [](auto&) { pushQuit(); }, {Key::closeRequest()}},
        {"close button: window close and quit are one request", [](auto& p) { pushWindowClose(p); pushQuit(); },
         {Key::closeRequest()}},
        {"alt+enter and F11 are used up, even the enter", [](auto&) {
             // Enter held with alt must not also arrive as an enter key. The b typed last shows
             // that keys still come through after the three window keys.
             pushKeyDown(KeyName::enter, true); pushKeyDown(KeyName::f11); pushKeyDown(KeyName::keypadEnter, true);
             pushText("b"); },
         {Key::character('b')}},
    };
    for (const Case& c : cases) {
        c.push(*platform);
        std::vector<Key> keys = drain();
        // Key lists are compared whole, so a missing key, an extra one or a wrong order all fail
        // the row.
        EXPECT_EQ(keys, c.expected) << c.name << ": got " << describe(keys);
    }
}

// Keys without text reach the dialogue as the console gives them: a zero and the scan code.
TEST_F(SdlWindow, KeysWithoutTextBecomeConsoleKeys) {
    // The three flags are, in order, ctrl held, num lock on and the event being a repeat of a held
    // key; pushKeyDownWith takes them in the same order.
    struct Case {
        const char* name;
        KeyName key;
        bool ctrl, numLock, repeat;
        std::vector<Key> expected;
    };
    // The extended letters are scan codes again: the semicolon is 59 for F1, D is 68 for F10 and G
    // is 71 for home. Ctrl with a letter gives its place in the alphabet, 1 for a and 26 for z.
    // With num lock off a keypad key must equal the navigation key printed on it, so 7 gives the
    // code of home.
    const std::vector<Case> cases = {
        {"tab", KeyName::tab, false, false, false, {Key::character('\t')}},
        {"tab does not repeat", KeyName::tab, false, false, true, {}},
        {"F1", KeyName::f1, false, false, false, {Key::extendedKey(';')}},
        {"F10", KeyName::f10, false, false, false, {Key::extendedKey('D')}},
        {"F1 does not repeat", KeyName::f1, false, false, true, {}},
        {"home", KeyName::home, false, false, false, {Key::extendedKey('G')}},
        {"end", KeyName::end, false, false, false, {Key::extendedKey('O')}},
        {"page up repeats", KeyName::pageUp, false, false, true, {Key::extendedKey('I')}},
        {"page down", KeyName::pageDown, false, false, false, {Key::extendedKey('Q')}},
        {"insert", KeyName::insert, false, false, false, {Key::extendedKey('R')}},
        {"delete", KeyName::del, false, false, false, {Key::extendedKey('S')}},
        {"ctrl+a", KeyName::letterA, true, false, false, {Key::character(1)}},
        {"ctrl+z", KeyName::letterZ, true, false, false, {Key::character(26)}},
        {"keypad 7, num lock off", KeyName::keypad7, false, false, false, {Key::extendedKey('G')}},
        {"keypad 8, num lock off", KeyName::keypad8, false, false, false, {Key::extendedKey('H')}},
        {"keypad 9, num lock off", KeyName::keypad9, false, false, false, {Key::extendedKey('I')}},
        {"keypad 1, num lock off", KeyName::keypad1, false, false, false, {Key::extendedKey('O')}},
        {"keypad 3, num lock off", KeyName::keypad3, false, false, false, {Key::extendedKey('Q')}},
        {"keypad 0, num lock off", KeyName::keypad0, false, false, false, {Key::extendedKey('R')}},
        {"keypad period, num lock off", KeyName::keypadPeriod, false, false, false, {Key::extendedKey('S')}},
        {"keypad 7, num lock on: the digit comes as text", KeyName::keypad7, false, true, false, {}},
        {"F11 stays the window's", KeyName::f11, false, false, false, {}},
    };
    for (const Case& c : cases) {
        pushKeyDownWith(c.key, c.ctrl, c.numLock, c.repeat);
        std::vector<Key> keys = drain();
        EXPECT_EQ(keys, c.expected) << c.name << ": got " << describe(keys);
        // F11 gives the dialogue no key but does switch to full screen. A second F11 switches
        // back, and the drain is needed because a pushed event has no effect until it is pumped.
        if (isFullscreen(*platform)) pushKeyDown(KeyName::f11), drain();
    }
}

// Either key must undo the other, so both work on one state: F11 enters full screen and alt+enter
// leaves it. The state is read after a drain, since pushing alone changes nothing.
TEST_F(SdlWindow, FullScreenKeysToggle) {
    ASSERT_FALSE(isFullscreen(*platform));
    pushKeyDown(KeyName::f11);
    drain();
    EXPECT_TRUE(isFullscreen(*platform));
    pushKeyDown(KeyName::enter, true);
    drain();
    EXPECT_FALSE(isFullscreen(*platform));
}

// A refused mode must leave the size and the text as they were, so the check compares both with
// what the last accepted mode held.
TEST_F(SdlWindow, SetModeResizesTheScreenAndRefusesNonsense) {
    ASSERT_TRUE(platform->setMode(800, 600));
    EXPECT_EQ(screen.width(), 800);
    EXPECT_EQ(screen.height(), 600);
    screen.locate(1, 1);
    screen.print("after resize");
    // Presenting here makes the window draw a picture of the new size, not the 640 x 480 one it
    // was opened with.
    platform->present();
    EXPECT_FALSE(platform->setMode(0, 600));
    EXPECT_EQ(screen.width(), 800);
    EXPECT_EQ(screen.row(1).substr(0, 12), "after resize");
}

TEST_F(SdlWindow, PresentsOnlyWhatChangedOrWasExposed) {
    // This first call uses up whatever opening the window left to be shown, so that the count
    // taken next starts from a picture that is up to date.
    platform->present();
    const long base = presents(*platform);
    platform->present();
    EXPECT_EQ(presents(*platform), base);
    // In a row of 640 pixels, index 1000 is x 360 on row 1. The write goes round setPixel, so
    // present has to notice the change without that method's help.
    screen.pixels()[1000] = 4;  // painted straight into the array, as the ant step does
    platform->present();
    EXPECT_EQ(presents(*platform), base + 1);
    pushWindowExposed(*platform);
    // The exposure is only known once the events are pumped. After that, present must draw again
    // although no pixel differs.
    platform->keyWaiting();
    platform->present();
    EXPECT_EQ(presents(*platform), base + 2);
}

// A pause may be cut short by a key but must not swallow it. The limit of half a second leaves
// room for a slow machine and is still far below the two seconds asked for.
TEST_F(SdlWindow, PauseEndsEarlyForAQueuedKeyAndKeepsIt) {
    pushText("x");
    const double start = platform->clock();
    platform->pause(2.0);
    EXPECT_LT(platform->clock() - start, 0.5);
    EXPECT_EQ(platform->pollKey(), Key::character('x'));

    const double quiet = platform->clock();
    platform->pause(0.05);
    // With the queue empty the pause must run its full time. The limit is 0.04 rather than 0.05 to
    // allow for the coarseness of clocks and sleeps.
    EXPECT_GE(platform->clock() - quiet, 0.04);
    EXPECT_TRUE(platform->pollKey().none());
}

// The result of stepDelay tells how the wait ended: false when the time ran out, true when a key
// cut it short. The limits of 0.2 and 2.0 seconds are wide because the wait is only roughly half a
// second.
TEST_F(SdlWindow, LongStepDelayLastsAboutHalfASecondUntilAKeyArrives) {
    const double start = platform->clock();
    EXPECT_FALSE(platform->stepDelay(2000000));
    const double took = platform->clock() - start;
    EXPECT_GT(took, 0.2);
    EXPECT_LT(took, 2.0);
    // A key ends the wait within a frame, and is waiting for the very next poll.
    pushText("q");
    const double keyed = platform->clock();
    // The key is pushed before the wait starts and nothing has pumped it yet, so the wait has to
    // look at the events itself to end within a tenth of a second.
    EXPECT_TRUE(platform->stepDelay(2000000));
    EXPECT_LT(platform->clock() - keyed, 0.1);
    EXPECT_EQ(platform->pollKey(), Key::character('q'));

    const double none = platform->clock();
    // A delay of zero means full speed, so the call must return practically at once.
    platform->stepDelay(0);
    EXPECT_LT(platform->clock() - none, 0.01);
}

// A long task's share in the title, a few times a second at most, and the plain title after it.
TEST_F(SdlWindow, ProgressShowsInTheTitleAndGoesAtTheEnd) {
    // A share of 0.424 is shown as a whole percentage, 42.
    platform->showProgress(0.424);
    EXPECT_EQ(windowTitle(*platform), "VIRN - replaying history 42%");
    platform->showProgress(0.5);  // too soon after the last: the title stays
    EXPECT_EQ(windowTitle(*platform), "VIRN - replaying history 42%");
    // A negative share ends the display. It has to get through even right after another update, or
    // the old percentage would remain in the title once the task is over.
    platform->showProgress(-1);
    EXPECT_EQ(windowTitle(*platform), "VIRN");
}

TEST_F(SdlWindow, PollingIsCheapAndStillPumpsEveryFrame) {
    // Five million polls at the allowed 200 nanoseconds take one second in all. That leaves no
    // room for asking SDL on every poll, so pollKey has to return quickly in between.
    const int polls = 5'000'000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < polls; ++i) platform->pollKey();
    double perPoll = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / polls;
    EXPECT_LT(perPoll, 200e-9) << "a poll costs " << perPoll * 1e9 << " ns";

    // A tight poll loop alone must take in new events within a few frames.
    pushText("z");
    const double pushed = platform->clock();
    // The loop gives up after one second, so a poll that takes in no events fails the test instead
    // of hanging it. The real limit is the quarter of a second checked below, and keyWaiting is
    // left out so that pollKey has to do the pumping.
    Key k;
    while (k.none() && platform->clock() - pushed < 1.0) k = platform->pollKey();
    EXPECT_EQ(k, Key::character('z'));
    EXPECT_LT(platform->clock() - pushed, 0.25);
}

// A fresh folder made the current one for F12's pictures, removed afterwards.
struct CurrentFolder {
    // `previous` is set while the members are initialised, before the constructor's body changes
    // the current folder, so it holds the folder to return to.
    fs::path folder, previous = fs::current_path();
    explicit CurrentFolder(const std::string& name)
        : folder(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        // The process number in the name keeps test processes running side by side apart. A folder
        // left by an earlier process with the same number is emptied here.
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    ~CurrentFolder() {
        // The old folder becomes current again before the fresh one is removed, so the process is
        // not left standing in a deleted folder.
        fs::current_path(previous);
        fs::remove_all(folder);
    }
};

// Pictures are named by the second, so names can collide. The test forces this twice: with files
// that already hold the names, and with two presses in quick succession.
TEST_F(SdlWindow, F12SavesTheScreenAndNeverReplacesAFile) {
    CurrentFolder current("virn_shots");
    const fs::path& folder = current.folder;
    // Files already holding the names of this second and the next.
    std::vector<fs::path> kept;
    // Two seconds are covered because the clock may tick between making these files and saving the
    // pictures.
    for (int ahead = 0; ahead < 2; ++ahead) {
        std::time_t t = std::time(nullptr) + ahead;
        std::tm local{};
        localtime_r(&t, &local);
        char name[40];
        // The pattern must match the one the window uses for its own names; otherwise these files
        // would not stand in the way of the pictures.
        std::strftime(name, sizeof name, "virn-%Y%m%d-%H%M%S.png", &local);
        std::ofstream(name) << "keep";
        kept.push_back(folder / name);
    }
    screen.fillBox(10, 10, 20, 20, 12);
    pushKeyDown(KeyName::f12);
    pushKeyDown(KeyName::f12);
    // F12 belongs to the window, so no key comes out. The drain is also what makes the two queued
    // presses take effect.
    EXPECT_TRUE(drain().empty());
    // rfind with position 0 matches only at the start of the title, which leaves the time in the
    // file name open.
    EXPECT_EQ(windowTitle(*platform).rfind("VIRN - saved virn-", 0), 0u) << windowTitle(*platform);

    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The files made beforehand hold plain text and cannot be read as pictures; they are
        // checked separately below.
        if (std::find(kept.begin(), kept.end(), entry.path()) != kept.end()) continue;
        int width = 0, height = 0;
        std::vector<std::uint8_t> pixels;
        std::string error;
        ASSERT_TRUE(virn::readIndexedPng(entry.path().string(), width, height, pixels, error)) << error;
        EXPECT_EQ(width, 640);
        // Pixels are stored row by row, so this is index 9615, the pixel (15, 15) inside the box
        // painted above.
        EXPECT_EQ(pixels[15 * 640 + 15], 12);
        ++pictures;
    }
    // Both presses must have found a free name of their own; one picture here would mean that the
    // second press replaced the first or saved nothing.
    EXPECT_EQ(pictures, 2);
    for (const fs::path& path : kept) {
        std::ifstream in(path);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "keep") << path;
    }
}

// A closed platform must still answer calls: no keys, nothing waiting, and a refusal when asked
// for a mode. Closing it again must be accepted too, and the fixture destroys it after that.
TEST_F(SdlWindow, CallsAfterClosingTheDisplayAreHarmless) {
    platform->closeDisplay();
    EXPECT_TRUE(platform->pollKey().none());
    EXPECT_FALSE(platform->keyWaiting());
    platform->pause(0.01);
    platform->present();
    EXPECT_FALSE(platform->setMode(640, 480));
    platform->closeDisplay();
}

// Restores the environment variables a test changes.
struct SavedEnvironment {
    // The optional keeps a variable that was not set apart from one set to an empty text, as the
    // first has to be removed again and the second restored.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    explicit SavedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            // The value is copied into a string because the pointer from getenv may no longer hold
            // once the variable is changed.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // As a destructor this also runs when a test leaves early through a skip or a failed
    // assertion, so later tests find the environment unchanged.
    ~SavedEnvironment() {
        for (auto& [name, value] : saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
};

TEST(SdlStart, NoDisplayGivesNoPlatformInsteadOfAnInvisibleWindow) {
    // The values are saved before the variables are removed, and come back even if the skip below
    // ends the test.
    SavedEnvironment keep{"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // On Linux, SDL can draw straight on a console through these devices without a desktop, so a
    // platform might rightly be created here.
    if (fs::exists("/dev/dri")) GTEST_SKIP() << "a console display may be usable here";
    virn::Screen screen;
    std::string error;
    EXPECT_EQ(virn::createSdlPlatform(screen, error), nullptr);
    EXPECT_NE(error.find("display"), std::string::npos) << error;
}

TEST(SdlStart, NoVideoDriverGivesNoPlatformAndAReason) {
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    // The text is copied before setenv changes the variable. Afterwards `saved` serves only to
    // tell whether the variable was set at all.
    std::string keep = saved ? saved : "";
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    virn::Screen screen;
    std::string error;
    auto platform = virn::createSdlPlatform(screen, error);
    // The environment is restored before the checks, so that it is in order again whatever they
    // find.
    if (saved) ::setenv("SDL_VIDEODRIVER", keep.c_str(), 1);
    else ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(platform, nullptr);
    EXPECT_FALSE(error.empty());
}

// The mouse zooms and pans the view only: no key reaches the dialogue and the screen bytes stay;
// the title names the pixel under the pointer, the zoom and the speed.
TEST_F(SdlWindow, MouseZoomsAndPansTheViewOnly) {
    // The second hook gives the step delay, and no hook counts moves here, so the speed in the
    // title comes from the delay of 128 alone.
    platform->setHooks({nullptr, [] { return std::int32_t(128); }});
    screen.setPixel(300, 200, 4);
    // This copy of all 307,200 pixels is compared with the screen at the end, to show that zooming
    // and panning left them alone.
    const std::vector<std::uint8_t> before(screen.pixels(), screen.pixels() + 640 * 480);
    pushMouseMotion(*platform, 300, 200);
    pushMouseWheel(*platform, 2);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(zoomFactor(*platform), 3);
    platform->pause(0.05);  // a frame deadline passes: the title follows
    EXPECT_EQ(windowTitle(*platform), "VIRN  x 300 y 200 colour 4  zoom 3x  20.8 k moves/s");
    // A mark over the cell (the editor's cross) is not what the title names.
    const int x = 300, y = 200, covered = 4;
    screen.setPixel(x, y, 15);
    // The arrays give place and colour of what lies under a mark. The pixel itself now holds 15,
    // yet the title must go on naming the covered 4.
    screen.setCovered(&x, &y, &covered, 1);
    platform->pause(0.05);
    EXPECT_EQ(windowTitle(*platform), "VIRN  x 300 y 200 colour 4  zoom 3x  20.8 k moves/s");
    screen.clearCovered();
    // The pixel gets its colour back because the whole screen is compared with the earlier copy at
    // the end.
    screen.setPixel(x, y, 4);

    // The rows build on one another: the zoom starts at 3 and each row continues from the factor
    // before it, so they cannot be reordered. The wheel does nothing over the text rows, and below
    // factor 1 there is nothing to zoom out to.
    const struct {
        const char* name;
        std::function<void()> push;
        int factor;
    } cases[] = {
        {"wheel over the text rows", [&] { pushMouseMotion(*platform, 300, 10); pushMouseWheel(*platform, 1); }, 3},
        {"wheel back over the arena", [&] { pushMouseMotion(*platform, 300, 200); pushMouseWheel(*platform, 1); }, 4},
        {"a drag keeps the zoom", [&] {
             pushMouseButton(*platform, MouseButton::left, true, 300, 200);
             pushMouseMotion(*platform, 100, 100);
             pushMouseButton(*platform, MouseButton::left, false, 100, 100);
         }, 4},
        {"the middle button", [&] { pushMouseButton(*platform, MouseButton::middle, true, 300, 200); }, 1},
        {"wheel out at factor 1", [&] { pushMouseWheel(*platform, -1); }, 1},
        {"a double click", [&] {
             // Three steps first bring the zoom from 1 up to 4, so that the double click has
             // something to undo. The last argument of pushMouseButton is the click count.
             pushMouseWheel(*platform, 3);
             pushMouseButton(*platform, MouseButton::left, true, 300, 200, 2);
         }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.push();
        EXPECT_TRUE(drain().empty());
        EXPECT_EQ(zoomFactor(*platform), c.factor);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.pixels()));
}

// The window never gets smaller than the mode, so the text is never shrunk; it may grow.
TEST_F(SdlWindow, WindowIsNeverSmallerThanTheMode) {
    // Width and height are limited separately: asking for 700 x 700 in the 800 x 600 mode gives
    // 800 x 700. The last row goes back to 640 x 480, so the limit has to follow the mode down as
    // well.
    const struct {
        int modeWidth, modeHeight, askedWidth, askedHeight, width, height;
    } cases[] = {
        {640, 480, 320, 240, 640, 480}, {640, 480, 1280, 960, 1280, 960},
        {800, 600, 700, 700, 800, 700}, {640, 480, 600, 400, 640, 480},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform->setMode(c.modeWidth, c.modeHeight));
        ASSERT_TRUE(resizeWindow(*platform, c.askedWidth, c.askedHeight));
        int width = 0, height = 0;
        // The size is read back from the window, since a resize call that succeeds may still have
        // been held at the limit.
        ASSERT_TRUE(windowSize(*platform, width, height));
        EXPECT_EQ(width, c.width) << c.askedWidth << " x " << c.askedHeight;
        EXPECT_EQ(height, c.height) << c.askedWidth << " x " << c.askedHeight;
    }
}

// A picture saved with F12 carries the texts the program's hook gives.
TEST_F(SdlWindow, PictureCarriesTheHooksTexts) {
    CurrentFolder current("virn_sdl_texts");
    platform->setHooks({[] { return std::vector<virn::PngText>{{"virn-history", "VIRN HIST V1\r\n", true}}; },
                        nullptr});
    pushKeyDown(KeyName::f12);
    EXPECT_TRUE(drain().empty());
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(current.folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The file is opened as binary and read whole, because a picture is not text and the
        // carriage return and line feed must come back unchanged.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::string text;
        EXPECT_TRUE(virn::readPngText(bytes, "virn-history", text));
        EXPECT_EQ(text, "VIRN HIST V1\r\n");
        ++pictures;
    }
    // Without this count an empty folder would pass, as the loop's checks would then not run at
    // all.
    EXPECT_EQ(pictures, 1);
}

// The window's pixel colours over a rectangle, as "x y" of those of one colour.
std::vector<std::pair<int, int>> pixelsOf(virn::WindowPlatform& platform, std::uint32_t rgb, int x0, int y0, int x1, int y1) {
    // Both corners are included. A pixel that cannot be read is left out just like one of another
    // colour, so an empty result only means something once reading the window is known to work.
    std::vector<std::pair<int, int>> found;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            std::uint32_t shown = 0;
            if (windowPixel(platform, x, y, shown) && shown == rgb) found.emplace_back(x, y);
        }
    return found;
}

constexpr std::uint32_t markColour = 0xAAD700;  // the marks' yellow green
constexpr std::uint32_t red = 0xAA0000;          // palette colour 4

// Zoomed to 8x about window point (300, 200): pixels 263.. x 179.. shown, pixel (300, 200) as the
// block 296..303 x 200..207.
void zoomTo8(virn::WindowPlatform& platform) {
    // The wheel zooms about the pointer, so the pointer has to be placed first. Five steps lead
    // from factor 1 to 8, so a step is not simply one more; the zoom must be at 1 when this is
    // called.
    pushMouseMotion(platform, 300, 200);
    pushMouseWheel(platform, 5);
}

// From 4x up each ant's block is framed and the half it faces filled, over the picture only: the
// screen's bytes stay as they were.
TEST_F(SdlWindow, AntsAreMarkedOverTheZoomedPictureOnly) {
    // The hook refers to this vector, so a change made here shows at the next frame that asks for
    // the ants. A mark holds x, y and the heading, counted clockwise with 0 for up and 1 for
    // right.
    std::vector<virn::AntMark> ants = {{300, 200, 1}};
    platform->setHooks({.ants = [&](virn::AntMark* marks, int capacity) {
                            // The caller gives room for `capacity` marks, so no more than that are
                            // copied and the number actually written is returned.
                            const int n = std::min(int(ants.size()), capacity);
                            std::copy(ants.begin(), ants.begin() + n, marks);
                            return n;
                        }});
    // The area around the ant is painted red so that each check has a known ground. Black at x
    // 294, for instance, can then only come from the mark, as the cell beneath is red.
    for (int x = 290; x <= 310; ++x)
        for (int y = 190; y <= 210; ++y) screen.setPixel(x, y, 4);
    const std::vector<std::uint8_t> before(screen.pixels(), screen.pixels() + 640 * 480);
    zoomTo8(*platform);
    platform->pause(0.05);
    ASSERT_EQ(zoomFactor(*platform), 8);
    std::uint32_t rgb = 0;
    if (!windowPixel(*platform, 297, 203, rgb)) GTEST_SKIP() << "this driver cannot read the window back";
    // The block covers x 296 to 303, so 297 lies in its left half and 302 in its right. The rings
    // lie outside the block, at 295 and 294.
    const struct {
        const char* name;
        int heading;
        int x, y;
        std::uint32_t rgb;
    } cases[] = {
        {"facing right: the right half", 1, 302, 203, markColour},
        {"facing right: the left half is the cell", 1, 297, 203, red},
        {"the ring around the block", 1, 295, 204, markColour},
        {"the black ring outside it", 1, 294, 204, 0},
        {"facing left: the left half", 3, 297, 203, markColour},
        {"facing left: the right half is the cell", 3, 302, 203, red},
        {"facing up: the top middle", 0, 300, 200, markColour},
        {"facing up: the bottom half is the cell", 0, 300, 206, red},
        {"facing down: the bottom middle", 2, 299, 207, markColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ants[0].heading = c.heading;
        platform->pause(0.05);  // a frame reads the ants
        platform->present();    // however slow the last presentation was
        ASSERT_TRUE(windowPixel(*platform, c.x, c.y, rgb));
        EXPECT_EQ(rgb, c.rgb) << std::hex << rgb;
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.pixels()));
    // Below 4x nothing is marked.
    pushMouseWheel(*platform, -3);
    platform->pause(0.05);
    platform->present();
    // Three steps down from 8 give 3, just under the factor at which marks begin. The pointer has
    // not moved, so the ant is still inside the rectangle searched next.
    EXPECT_EQ(zoomFactor(*platform), 3);
    EXPECT_TRUE(pixelsOf(*platform, markColour, 250, 150, 350, 250).empty());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.pixels()));
}

// A right click follows the ant nearest the pointer: the view keeps it in the middle as it moves,
// until a right click, a drag, a double click or the middle button; the title names it.
TEST_F(SdlWindow, ARightClickFollowsTheNearestAnt) {
    // The first ant is far from the click and must not be chosen. followedAnt counts from 1, so
    // the second ant is 2, and 0 means that none is followed.
    std::vector<virn::AntMark> ants = {{100, 400, 0}, {300, 200, 1}};
    platform->setHooks({.ants = [&](virn::AntMark* marks, int capacity) {
                            const int n = std::min(int(ants.size()), capacity);
                            std::copy(ants.begin(), ants.begin() + n, marks);
                            return n;
                        }});
    const struct {
        const char* name;
        std::function<void()> end;
    } enders[] = {
        {"a right click", [&] { pushMouseButton(*platform, MouseButton::right, true, 200, 200); }},
        {"a drag", [&] {
             pushMouseButton(*platform, MouseButton::left, true, 200, 200);
             pushMouseMotion(*platform, 230, 200);
             pushMouseButton(*platform, MouseButton::left, false, 230, 200);
         }},
        {"a double click", [&] { pushMouseButton(*platform, MouseButton::left, true, 200, 200, 2); }},
        {"the middle button", [&] { pushMouseButton(*platform, MouseButton::middle, true, 200, 200); }},
    };
    for (const auto& e : enders) {
        SCOPED_TRACE(e.name);
        // Each round starts alike: the ant returns to its place, and the zoom is at 1 because the
        // middle button reset it at the end of the round before.
        ants[1] = {300, 200, 1};
        zoomTo8(*platform);
        // At 8x this window point shows pixel (301, 201), one step diagonally from the ant, so a
        // click beside it has to be enough.
        pushMouseButton(*platform, MouseButton::right, true, 310, 210);
        pushMouseButton(*platform, MouseButton::right, false, 310, 210);
        platform->pause(0.05);
        EXPECT_EQ(followedAnt(*platform), 2);
        // 80 x 56 pixels shown: the ant's block starts at window (320, 256) wherever it goes.
        for (const virn::AntMark& to : {virn::AntMark{500, 300, 2}, virn::AntMark{501, 300, 1}, virn::AntMark{320, 240, 0}}) {
            ants[1] = to;
            // The pointer is put inside the block where the followed ant is expected. If the view
            // is centred rightly, the title names the ant's own pixel.
            pushMouseMotion(*platform, 323, 259);
            platform->pause(0.05);
            const std::string title = windowTitle(*platform);
            // The blank at the end closes the number, so that y 30 could not be taken for y 300.
            EXPECT_NE(title.find("x " + std::to_string(to.x) + " y " + std::to_string(to.y) + " "), std::string::npos) << title;
            EXPECT_NE(title.find("following ant 2"), std::string::npos) << title;
        }
        e.end();
        EXPECT_TRUE(drain().empty());
        platform->pause(0.05);
        EXPECT_EQ(followedAnt(*platform), 0);
        EXPECT_EQ(windowTitle(*platform).find("following"), std::string::npos);
        pushMouseButton(*platform, MouseButton::middle, true, 200, 200);
        drain();
    }
    // Following ends with the ant's run.
    pushMouseMotion(*platform, 100, 400);
    // The zoom is back at 1 here, so window and screen coordinates agree and the click falls right
    // on the first ant.
    pushMouseButton(*platform, MouseButton::right, true, 100, 400);
    platform->pause(0.05);
    EXPECT_EQ(followedAnt(*platform), 1);
    // The hook now reports no ants, and the next frame has to give up following without any click.
    ants.clear();
    platform->pause(0.05);
    EXPECT_EQ(followedAnt(*platform), 0);
}

// While the dialogue asks, a left press and release on one pixel is a click, polled in turn with
// the keys, naming the pixel under the pointer; a drag, a double click's second press or a click
// nobody asked for is none, and clicks still queued when the asking ends are dropped.
TEST_F(SdlWindow, LeftClicksReachTheDialogueOnlyWhenAskedFor) {
    zoomTo8(*platform);  // window (100, 100) shows pixel (275, 187)
    EXPECT_TRUE(drain().empty());
    // The place expected is that of the last click that counted, so rows without one repeat the
    // 50, 10 of the row before. The drag pans by 40 / 8 = 5 pixels, which moves the left edge from
    // 263 to 258 for the row after it.
    const struct {
        const char* name;
        bool wanted;
        std::function<void()> push;
        std::vector<Key> keys;
        int x, y;  // the last click's pixel
    } cases[] = {
        {"a click", true, [&] {
             pushMouseButton(*platform, MouseButton::left, true, 100, 100);
             pushMouseButton(*platform, MouseButton::left, false, 100, 100);
         }, {Key::click}, 275, 187},
        {"a click between keys, a jiggle inside the block", true, [&] {
             pushText("a");
             // Window x 104 and 106 both fall in block 13, pixel 263 + 13 = 276, so this small
             // movement is still a click and not a drag.
             pushMouseButton(*platform, MouseButton::left, true, 104, 100);
             pushMouseMotion(*platform, 106, 102);
             pushMouseButton(*platform, MouseButton::left, false, 106, 102);
             pushText("b");
         }, {Key::character('a'), Key::click, Key::character('b')}, 276, 187},
        {"a click on the text rows", true, [&] {
             // The text rows are not zoomed, so window and screen coordinates are the same there.
             pushMouseButton(*platform, MouseButton::left, true, 50, 10);
             pushMouseButton(*platform, MouseButton::left, false, 50, 10);
         }, {Key::click}, 50, 10},
        {"unasked", false, [&] {
             pushMouseButton(*platform, MouseButton::left, true, 100, 100);
             pushMouseButton(*platform, MouseButton::left, false, 100, 100);
         }, {}, 50, 10},
        {"a drag (the view moves 5 pixels left)", true, [&] {
             pushMouseButton(*platform, MouseButton::left, true, 100, 100);
             pushMouseMotion(*platform, 140, 100);
             pushMouseButton(*platform, MouseButton::left, false, 140, 100);
         }, {}, 50, 10},
        {"a double click: the first press only", true, [&] {
             pushMouseButton(*platform, MouseButton::left, true, 300, 300);
             pushMouseButton(*platform, MouseButton::left, false, 300, 300);
             pushMouseButton(*platform, MouseButton::left, true, 300, 300, 2);
             pushMouseButton(*platform, MouseButton::left, false, 300, 300, 2);
         }, {Key::click}, 295, 212},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform->wantClicks(c.wanted);
        c.push();
        EXPECT_EQ(describe(drain()), describe(c.keys));
        int x = 0, y = 0;
        // lastClick keeps its answer after the click has been polled, and succeeds in rows without
        // a click too because the first row made one.
        EXPECT_TRUE(platform->lastClick(x, y));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    platform->wantClicks(true);
    pushText("a");
    pushMouseButton(*platform, MouseButton::left, true, 300, 300);
    pushMouseButton(*platform, MouseButton::left, false, 300, 300);
    pushText("b");
    // This takes the events in while clicks are still wanted, so the click really is queued
    // between the two letters. Pumped only after the next line, it would not have become a click
    // in the first place.
    EXPECT_TRUE(platform->keyWaiting());
    platform->wantClicks(false);
    EXPECT_EQ(describe(drain()), describe({Key::character('a'), Key::character('b')}));
}

// The title shows the moves a second actually made beside the step delay, once a tenth of a
// second has been measured, and measures afresh when the delay changes.
TEST_F(SdlWindow, TheTitleShowsTheMeasuredSpeed) {
    const auto start = std::chrono::steady_clock::now();
    std::int32_t delay = 128;
    double perSecond = 20'600;
    std::uint64_t base = 0;
    auto since = start;
    // The count is made up from the clock: the moves up to `since` plus the time after it at the
    // current rate. The variables are captured by reference, so the copy held by the hook follows
    // later changes.
    auto moves = [&] {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
        return base + std::uint64_t(seconds * perSecond);
    };
    platform->setHooks({.stepDelay = [&] { return delay; }, .moves = moves});
    // This is shorter than the tenth of a second a measurement needs, so the title can show only
    // the delay.
    platform->pause(0.02);
    EXPECT_EQ(windowTitle(*platform), "VIRN  delay 128");
    platform->pause(0.7);
    EXPECT_EQ(windowTitle(*platform), "VIRN  delay 128: 20.6 k moves/s");
    // The count so far is taken while `since` and the rate still have their old values; after
    // about 0.72 seconds it is some 14,800. Changing either first would make the counter jump
    // instead of going on from there.
    base = moves();
    since = std::chrono::steady_clock::now();
    delay = 0;
    perSecond = 188e6;
    platform->pause(0.05);  // a new delay: no figure of the old one beside it
    EXPECT_EQ(windowTitle(*platform), "VIRN  full speed");
    platform->pause(0.8);
    EXPECT_EQ(windowTitle(*platform), "VIRN  full speed, 188 M moves/s");
}

}  // namespace
