// The window's title under SDL's dummy (or offscreen) video driver names the highway the program's
// note holds, at the next frame deadline, and drops it once the note is cleared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/program_state.h"
#include "platform/sdl/sdl_test_hooks.h"

namespace {

TEST(SdlHighwayTitle, TheTitleCarriesTheNoteWhileItLasts) {
    virn::Screen screen;
    std::string error;
    std::unique_ptr<virn::WindowPlatform> platform;
    for (int attempt = 0; attempt < 2 && !platform; ++attempt) {
        platform = virn::createSdlPlatform(screen, error);
        if (platform && !platform->setMode(640, 480)) platform.reset();
        if (!platform) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    if (!platform) GTEST_SKIP() << "no SDL video driver works here: " << error;

    virn::HighwayNote note;
    platform->setHooks({nullptr, [] { return std::int32_t(0); }, [&note] { return static_cast<const char*>(note.text); }});
    platform->pause(0.05);  // a frame deadline passes: the title follows
    EXPECT_EQ(virn::sdltest::windowTitle(*platform), "VIRN  full speed");

    std::strcpy(note.text, "highway 104 moves, drift -2 2, from move 9976");
    platform->pause(0.05);
    EXPECT_EQ(virn::sdltest::windowTitle(*platform), "VIRN  highway 104 moves, drift -2 2, from move 9976  full speed");

    note.text[0] = 0;
    platform->pause(0.05);
    EXPECT_EQ(virn::sdltest::windowTitle(*platform), "VIRN  full speed");
}

}  // namespace
