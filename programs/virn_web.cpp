// The program's entry point in a web page: the page's platform, the program state and the
// dialogue, started on the history a link carries when the page's address has one.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "dialogue/driver.h"
#include "dialogue/window_hooks.h"
#include "platform/web/web_platform.h"

int main() {
    std::unique_ptr<virn::ProgramState> state(new (std::nothrow) virn::ProgramState);
    if (!state) {
        std::fprintf(stderr, "virn: failure 4 (out of memory): the program state cannot be created\n");
        return 1;
    }
    virn::Screen screen;
    std::unique_ptr<virn::WebPlatform> platform = virn::createWebPlatform(screen);
    platform->setHooks(virn::windowHooksFor(*state));
    virn::Context ctx{*state, screen, *platform};
    const int status = virn::runProgram(ctx, platform->linkedHistoryFile());
    platform->ended();
    return status;
}
