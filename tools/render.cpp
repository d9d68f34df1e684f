// virn-render: replays a history file headlessly at full speed, through the program's own reader,
// replay and ant step, and writes the whole screen as an indexed PNG picture.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "history/history_file.h"
#include "history/replay.h"
#include "history/replay_animation.h"
#include "screen/headless_platform.h"
#include "screen/png_writer.h"
#include "core/screen_setup.h"

namespace {

const char* usage =
    "Usage: virn-render FILE.vrn -o OUT.png\n"
    "       virn-render FILE.vrn --animate OUT.gif [--frames N] [--fps F] [--scale S] [-o OUT.png]\n"
    "\n"
    "Replays the history file FILE.vrn (as saved by VIRN's history menu) at full speed, without a\n"
    "window, and writes the whole screen it leaves - arena, border and text rows - as an indexed\n"
    "PNG picture OUT.png in the 16 VGA colours. The picture is the one the program shows after\n"
    "loading the same file.\n"
    "\n"
    "Options:\n"
    "  -o OUT.png   the picture to write; an existing file is replaced only when the whole\n"
    "               picture was written\n"
    "  --animate OUT.gif  also (or instead) an animated GIF of the replay: N frames evenly spaced\n"
    "               in ant-steps over the whole history, the last one the finished picture, looping\n"
    "  --frames N   frames of the animation, 1 to 100000 (default 200)\n"
    "  --fps F      frames a second, 1 to 50 (default 20)\n"
    "  --scale S    the animation's pixels enlarged S times, 1 to 16 (default 1)\n"
    "  -h, --help   show this text\n"
    "\n"
    "Exit status: 0 when the pictures were written; 1 when the file cannot be read or is not a valid\n"
    "history file, or the picture cannot be written (the reason goes to standard error); 2 for a\n"
    "wrong command line.\n";

struct Arguments {
    std::string input, output, animation;
    virn::AnimationSettings animate;
    bool help = false;
};

// A number option's value within [low, high]; whole numbers only unless `fraction`.
bool numberOption(const char* text, double low, double high, bool fraction, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *text != '\0' && *end == '\0' && value >= low && value <= high && (fraction || value == int(value));
}

// The animation's options; false for a wrong value.
bool animationOption(const std::string& a, const char* value, Arguments& args) {
    double n = 0;
    if (a == "--animate") args.animation = value;
    else if (a == "--frames" && numberOption(value, 1, 100000, false, n)) args.animate.frames = int(n);
    else if (a == "--fps" && numberOption(value, 1, 50, true, n)) args.animate.fps = n;
    else if (a == "--scale" && numberOption(value, 1, 16, false, n)) args.animate.scale = int(n);
    else return false;
    return true;
}

bool parseArguments(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            args.help = true;
        } else if (a == "-o") {
            if (++i >= argc || !args.output.empty()) return false;
            args.output = argv[i];
        } else if (a == "--animate" || a == "--frames" || a == "--fps" || a == "--scale") {
            if (++i >= argc || !animationOption(a, argv[i], args)) return false;
        } else if (a.size() > 1 && a[0] == '-') {
            return false;
        } else if (args.input.empty()) {
            args.input = a;
        } else {
            return false;
        }
    }
    return args.help || (!args.input.empty() && (!args.output.empty() || !args.animation.empty()));
}

// A bar of 40 cells redrawn in place on the terminal, only when it changes.
struct ProgressBar {
    int shown = -1;
    static void report(void* context, std::int64_t done, std::int64_t total) {
        auto* bar = static_cast<ProgressBar*>(context);
        int cells = total > 0 ? int(done * 40 / total) : 40;
        if (cells == bar->shown) return;
        bar->shown = cells;
        std::fprintf(stderr, "\r[%-40.*s] %3d%%", cells, "########################################",
                     cells * 100 / 40);
        std::fflush(stderr);
    }
};

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!parseArguments(argc, argv, args)) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (args.help) {
        std::fputs(usage, stdout);
        return 0;
    }

    auto state = std::make_unique<virn::ProgramState>();
    virn::Screen screen;
    virn::HeadlessPlatform platform(screen);
    virn::initialiseProgramState(*state);
    if (!virn::setUpScreen(*state, platform, state->screenMode)) {
        std::fprintf(stderr, "virn-render: cannot set up the screen\n");
        return 1;
    }

    std::string bytes;
    if (!virn::readWholeFile(args.input, bytes)) {
        std::fprintf(stderr, "virn-render: %s: cannot be read\n", args.input.c_str());
        return 1;
    }
    if (const char* message = virn::readHistoryFile(*state, bytes)) {
        std::fprintf(stderr, "virn-render: %s: %s\n", args.input.c_str(), message);
        return 1;
    }
    if (state->screenMode != state->appliedScreenMode && !virn::setUpScreen(*state, platform, state->screenMode)) {
        std::fprintf(stderr, "virn-render: %s: %s\n", args.input.c_str(), virn::errorLoadingHistory);
        return 1;
    }

    // As after a load in the program: the replay runs with no delay.
    state->fastReplay = 1;
    ProgressBar bar;
    virn::ReplayProgress progress{&ProgressBar::report, &bar};
    bool terminal = isatty(STDERR_FILENO) == 1;
    std::string error;
    if (args.animation.empty()) {
        virn::replayWholeHistory(*state, screen, platform, terminal ? &progress : nullptr);
    } else if (!virn::animateWholeHistory(*state, screen, platform, args.animate, args.animation, error,
                                          terminal ? &progress : nullptr)) {
        if (terminal) std::fputc('\n', stderr);
        std::fprintf(stderr, "virn-render: %s: %s\n", args.animation.c_str(), error.c_str());
        return 1;
    }
    if (terminal) std::fputc('\n', stderr);

    if (!args.output.empty() && !virn::writeIndexedPng(screen, args.output, error)) {
        std::fprintf(stderr, "virn-render: %s: %s\n", args.output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
