// The program's entry point: the command line, the SDL window, the signal handlers, the program
// state and the dialogue.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "dialogue/driver.h"
#include "dialogue/signals.h"
#include "dialogue/window_hooks.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/command_line.h"

namespace {

// parseCommandLine gets this text whole, while the CLI::App in main has an empty description and
// FILE has no help string. An option added in main therefore has to be described here by hand.
const char* usage =
    "Usage: virn [FILE]\n"
    "\n"
    "Langton's Ant with up to 16 states, several rules and up to 200 ants, in a window.\n"
    "With FILE, a history saved from the history menu (.vrn) or a picture VIRN saved (.png),\n"
    "the program starts by loading it as the history menu's load does: the file's screen mode,\n"
    "a fast replay of its runs, then the history menu. A start pattern file (.ptn) or an RLE\n"
    "field (.rle) is painted on a new field instead, and the rule prompt follows.\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "\n"
    "In the window: F11 or Alt+Enter full screen, F12 saves a picture that opens as its history,\n"
    "the mouse wheel zooms the arena, dragging pans it, a double click shows it whole; from 4x\n"
    "up each ant is marked with its heading, and a right click follows the ant nearest the\n"
    "pointer (a right click, drag or double click ends it). In the pattern editor a click puts\n"
    "the cursor on the clicked cell.\n";

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("", "virn");
    std::string startFile;
    app.add_option("FILE", startFile);
    // A status of zero or more ends the program with that exit code; a negative one means go on.
    // startFile stays empty when no FILE was given.
    if (int status = virn::parseCommandLine(app, argc, argv, usage); status >= 0) return status;

    // With std::nothrow, a failed allocation of the object comes back as null instead of an
    // exception, so the test below can report it.
    std::unique_ptr<virn::ProgramState> state(new (std::nothrow) virn::ProgramState);
    if (!state) {
        std::fprintf(stderr, "virn: failure 4 (out of memory): the program state cannot be created\n");
        return 1;
    }
    virn::Screen screen;
    std::string error;
    // Locals are destroyed in reverse order, so the platform goes before the screen it was created
    // with and before the state its hooks are made from. Keep these declarations in this order.
    std::unique_ptr<virn::WindowPlatform> platform = virn::createSdlPlatform(screen, error);
    if (!platform) {
        std::fprintf(stderr, "virn: cannot open a window on the display: %s\n",
                     error.empty() ? "no reason given" : error.c_str());
        return 1;
    }
    platform->setHooks(virn::windowHooksFor(*state));
    virn::installSignalHandlers();
    virn::Context ctx{*state, screen, *platform};
    return virn::runProgram(ctx, startFile);
}
