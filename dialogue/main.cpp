// The program's entry point: the SDL window, the program state, and the dialogue.
#include <cstdio>
#include <memory>
#include <string>

#include "dialogue/driver.h"
#include "screen/sdl_platform.h"

int main() {
    auto state = std::make_unique<virn::ProgramState>();
    virn::Screen screen;
    std::string error;
    std::unique_ptr<virn::Platform> platform = virn::createSdlPlatform(screen, error);
    if (!platform) {
        std::fprintf(stderr, "virn: cannot open a window: %s\n", error.c_str());
        return 1;
    }
    virn::Context ctx{*state, screen, *platform};
    return virn::runProgram(ctx);
}
