// A scripted session on the headless platform: the program state, the screen, the platform and
// the context, with helpers to run the dialogue until the script runs out.
#pragma once

#include <memory>
#include <string>

#include "dialogue/sections.h"
#include "dialogue/driver.h"
#include "platform/headless_platform.h"
#include "engine/screen_setup.h"

namespace virn::testing {

struct Session {
    std::unique_ptr<ProgramState> statePtr = std::make_unique<ProgramState>();
    ProgramState& state = *statePtr;
    Screen screen;
    HeadlessPlatform platform{screen};
    Context ctx{state, screen, platform};

    // Start-up state with the 800 x 600 screen set up (as after the first rerun reset).
    explicit Session(int mode = 19) {
        initialiseProgramState(state);
        state.screenMode = mode;
        setUpScreen(state, platform, mode);
    }

    // Runs the dialogue from `first` until the script runs out or the program ends.
    // Returns the section that was running when the script ran out (Section::end otherwise).
    Section run(Section first) {
        Section section = first;
        try {
            while (section != Section::end) section = runSection(ctx, section);
        } catch (const ScriptExhausted&) {
            return section;
        }
        return Section::end;
    }

    std::string row(int r) const { return screen.row(r); }
    // Row r from column c (1-based), trailing blanks removed.
    std::string text(int r, int c = 1) const {
        std::string s = screen.row(r);
        s = c - 1 < int(s.size()) ? s.substr(std::size_t(c - 1)) : std::string();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

}  // namespace virn::testing
