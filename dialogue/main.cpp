// The program's entry point: the SDL window, the signal handlers, the program state and the dialogue.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "dialogue/driver.h"
#include "dialogue/signals.h"
#include "screen/sdl_platform.h"

// Builds the state, screen and platform in that order, reports a failure of the first or last on
// standard error with status 1, and otherwise returns the status of runProgram.
int main() {
    // The nothrow form yields null when memory runs out, which the test below needs.
    std::unique_ptr<virn::ProgramState> state(new (std::nothrow) virn::ProgramState);
    if (!state) {
        std::fprintf(stderr, "virn: failure 4 (out of memory): the program state cannot be created\n");
        return 1;
    }
    virn::Screen screen;
    std::string error;
    std::unique_ptr<virn::Platform> platform = virn::createSdlPlatform(screen, error);
    if (!platform) {
        std::fprintf(stderr, "virn: cannot open a window on the display: %s\n",
                     error.empty() ? "no reason given" : error.c_str());
        return 1;
    }
    virn::installSignalHandlers();
    virn::Context ctx{*state, screen, *platform};
    return virn::runProgram(ctx);
}
