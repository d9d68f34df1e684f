// The program on the real window code: the same key script given to the SDL window (as pushed
// events under SDL's dummy driver) and to the headless platform leaves the same screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "dialogue/driver.h"
#include "engine/screen_setup.h"
#include "platform/headless_platform.h"
#include "platform/sdl/sdl_test_hooks.h"

using namespace virn;

namespace {

struct Script {
    const char* name;
    const char* firstKey;  // typed on the intro
    int width, height;     // the screen size it leaves
    const char* shown;     // a text on the intro after the key
};

// Ends a window session that hangs: after the time limit it keeps asking to close.
class Watchdog {
public:
    Watchdog() : thread_([this] {
        auto start = std::chrono::steady_clock::now();
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
                fired_ = true;
                sdltest::pushQuit();
            }
        }
    }) {}
    ~Watchdog() { stop(); }
    void stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool fired() const { return fired_; }

private:
    std::atomic<bool> done_{false}, fired_{false};
    std::thread thread_;
};

bool rowsContain(const Screen& screen, const std::string& text) {
    for (int r = 1; r <= screen.textRows(); ++r)
        if (screen.row(r).find(text) != std::string::npos) return true;
    return false;
}

// The program run headlessly on the keys `first`, then a close request answered Y.
struct HeadlessRun {
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    Screen screen;
    HeadlessPlatform platform{screen};
    Context ctx{*state, screen, platform};
    int status;
    explicit HeadlessRun(const char* first) {
        platform.keys(first).closeRequest().key('y');
        status = runProgram(ctx);
    }
};

TEST(SdlDialogue, WindowSessionLeavesTheSameScreenAsTheHeadlessOne) {
    const Script scripts[] = {
        {"R changes the rule number mode", "r", 800, 600, "(currently rule 235 = RRRLRLRR)"},
        {"S switches to 640 x 480 through the window", "s", 640, 480, "(currently set to 640 by 480)"},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        HeadlessRun headless(script.firstKey);
        ASSERT_EQ(headless.status, 0);
        const ProgramState* headlessState = headless.state.get();
        const Screen& headlessScreen = headless.screen;

        auto state = std::make_unique<ProgramState>();
        Screen screen;
        std::string error;
        auto window = createSdlPlatform(screen, error);
        if (!window) GTEST_SKIP() << "no SDL video driver: " << error;
        sdltest::pushText(script.firstKey);
        sdltest::pushQuit();
        sdltest::pushText("y");
        Context ctx{*state, screen, *window};
        Watchdog watchdog;
        EXPECT_EQ(runProgram(ctx), 0);
        watchdog.stop();
        EXPECT_FALSE(watchdog.fired()) << "the window session did not end on its script";

        EXPECT_EQ(screen.width(), script.width);
        EXPECT_EQ(screen.height(), script.height);
        EXPECT_TRUE(rowsContain(screen, script.shown));
        EXPECT_TRUE(rowsContain(screen, "Are you sure you want to exit the program?"));
        ASSERT_EQ(screen.textRows(), headlessScreen.textRows());
        for (int r = 1; r <= screen.textRows(); ++r) EXPECT_EQ(screen.row(r), headlessScreen.row(r)) << "row " << r;
        EXPECT_EQ(state->screenMode, headlessState->screenMode);
        EXPECT_EQ(state->ruleNumberMode, headlessState->ruleNumberMode);
    }
}

// The mouse is the view's alone: zooming, dragging and clicking between the keys leave the same
// screen bytes and the same dialogue as the keys alone.
TEST(SdlDialogue, MouseEventsChangeNeitherTheScreenNorTheDialogue) {
    HeadlessRun headless("r");
    ASSERT_EQ(headless.status, 0);
    const ProgramState* headlessState = headless.state.get();
    const Screen& headlessScreen = headless.screen;

    auto state = std::make_unique<ProgramState>();
    Screen screen;
    std::string error;
    auto window = createSdlPlatform(screen, error);
    if (!window || !window->setMode(800, 600)) GTEST_SKIP() << "no SDL video driver: " << error;
    using sdltest::MouseButton;
    sdltest::pushMouseMotion(*window, 400, 300);
    sdltest::pushMouseWheel(*window, 2);
    sdltest::pushMouseButton(*window, MouseButton::left, true, 400, 300);
    sdltest::pushMouseMotion(*window, 250, 100);
    sdltest::pushMouseButton(*window, MouseButton::left, false, 250, 100);
    sdltest::pushText("r");
    sdltest::pushMouseButton(*window, MouseButton::middle, true, 10, 10);
    sdltest::pushMouseButton(*window, MouseButton::left, true, 600, 500, 2);
    sdltest::pushMouseWheel(*window, 1);
    sdltest::pushQuit();
    sdltest::pushText("y");
    Context ctx{*state, screen, *window};
    Watchdog watchdog;
    EXPECT_EQ(runProgram(ctx), 0);
    watchdog.stop();
    EXPECT_FALSE(watchdog.fired()) << "the window session did not end on its script";

    ASSERT_EQ(screen.width(), headlessScreen.width());
    ASSERT_EQ(screen.height(), headlessScreen.height());
    const std::size_t size = std::size_t(screen.width()) * std::size_t(screen.height());
    EXPECT_TRUE(std::equal(screen.pixels(), screen.pixels() + size, headlessScreen.pixels()));
    EXPECT_TRUE(rowsContain(screen, "(currently rule 235 = RRRLRLRR)"));
    EXPECT_EQ(state->ruleNumberMode, headlessState->ruleNumberMode);
    EXPECT_EQ(state->recoveryPoint, headlessState->recoveryPoint);
}

// The pattern editor asks the window for clicks: a click through real SDL events puts the cursor
// where the headless editor's scripted click puts it, so P leaves the same screen and entry.
TEST(SdlDialogue, TheEditorTakesAWindowClickAsTheHeadlessOneTakesAScriptedClick) {
    auto editOn = [](Platform& platform, ProgramState& state, Screen& screen) {
        initialiseProgramState(state);
        EXPECT_TRUE(setUpScreen(state, platform, 19));
        state.drawX = 399, state.drawY = 314, state.drawColour = 1;
        Context ctx{state, screen, platform};
        return runSection(ctx, Section::patternEditor);
    };
    auto headlessState = std::make_unique<ProgramState>();
    Screen headlessScreen;
    HeadlessPlatform headless{headlessScreen};
    headless.click(500, 250).key('p').key('q');
    EXPECT_EQ(editOn(headless, *headlessState, headlessScreen), Section::patternMenu);
    ASSERT_EQ(headlessState->patternCount, 1);
    EXPECT_EQ(headlessState->startPattern.patternEntries[1], "P 500 250 1");

    auto state = std::make_unique<ProgramState>();
    Screen screen;
    std::string error;
    auto window = createSdlPlatform(screen, error);
    if (!window || !window->setMode(800, 600)) GTEST_SKIP() << "no SDL video driver: " << error;
    using sdltest::MouseButton;
    sdltest::pushMouseButton(*window, MouseButton::left, true, 500, 250);
    sdltest::pushMouseButton(*window, MouseButton::left, false, 500, 250);
    sdltest::pushText("pq");
    Watchdog watchdog;
    EXPECT_EQ(editOn(*window, *state, screen), Section::patternMenu);
    watchdog.stop();
    EXPECT_FALSE(watchdog.fired()) << "the window session did not end on its script";
    ASSERT_EQ(state->patternCount, 1);
    EXPECT_EQ(state->startPattern.patternEntries[1], "P 500 250 1");
    const std::size_t size = std::size_t(screen.width()) * std::size_t(screen.height());
    ASSERT_EQ(screen.width(), headlessScreen.width());
    EXPECT_TRUE(std::equal(screen.pixels(), screen.pixels() + size, headlessScreen.pixels()));
}

}  // namespace
