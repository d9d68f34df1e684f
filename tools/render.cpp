// virn-render: replays a history file (or a picture carrying one) headlessly at full speed, through
// the program's own reader, replay and ant step, and writes the whole screen as an indexed PNG
// picture that carries the history in turn.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "history/history_file.h"
#include "history/history_picture.h"
#include "history/replay.h"
#include "history/replay_animation.h"
#include "screen/headless_platform.h"
#include "screen/png_writer.h"
#include "core/screen_setup.h"
#include "screen/command_line.h"

namespace {

const char* usage =
    "Usage: virn-render FILE.vrn -o OUT.png\n"
    "       virn-render FILE.vrn --animate OUT.gif [--frames N] [--fps F] [--scale S] [-o OUT.png]\n"
    "\n"
    "Replays the history file FILE.vrn (as saved by VIRN's history menu, or a picture VIRN saved,\n"
    "which carries its history) at full speed, without a window, and writes the whole screen it\n"
    "leaves - arena, border and text rows - as an indexed PNG picture OUT.png in the 16 VGA\n"
    "colours. The picture is the one the program shows after loading the same file, and it carries\n"
    "the history, so that VIRN and virn-render open it as the history file.\n"
    "\n"
    "Options:\n"
    "  -o OUT.png   the picture to write (required without --animate); an existing file is\n"
    "               replaced only when the whole picture was written; - writes it to standard output\n"
    "  --animate OUT.gif  also (or instead) an animated GIF of the replay: N frames evenly spaced\n"
    "               in ant-steps over the whole history, the last one the finished picture, looping\n"
    "  --frames N   frames of the animation, 1 to 100000 (default 200)\n"
    "  --fps F      frames a second, 1 to 50 (default 20)\n"
    "  --scale S    the animation's pixels enlarged S times, 1 to 16 (default 1)\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 when the pictures were written; 1 when the file cannot be read or is not a valid\n"
    "history file, or the picture cannot be written (the reason goes to standard error); 2 for a\n"
    "wrong command line.\n";

struct Arguments {
    std::string input, output, animation;
    virn::AnimationSettings animate;
};

// Returns -1 when the arguments name a file and a picture, else the exit status.
int parseArguments(int argc, char** argv, Arguments& args) {
    CLI::App app("", "virn-render");
    app.add_option("FILE", args.input);
    app.add_option("-o", args.output);
    app.add_option("--animate", args.animation);
    app.add_option("--frames", args.animate.frames)->check(CLI::Range(1, 100000));
    app.add_option("--fps", args.animate.fps)->check(CLI::Range(1.0, 50.0));
    app.add_option("--scale", args.animate.scale)->check(CLI::Range(1, 16));
    if (int status = virn::parseCommandLine(app, argc, argv, usage); status >= 0) return status;
    if (args.input.empty() || (args.output.empty() && args.animation.empty())) {
        std::fputs(usage, stderr);
        return 2;
    }
    return -1;
}

// The picture to the named file, or to standard output for "-".
bool writePicture(const virn::Screen& screen, const std::vector<virn::PngText>& texts, const std::string& output,
                  std::string& error) {
    if (output != "-") return virn::writeIndexedPng(screen, output, error, texts);
    std::string bytes;
    if (!virn::encodeIndexedPng(screen, texts, bytes, error)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        error = std::string("cannot write the picture: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// A bar of 40 cells and an estimate of the time left, redrawn in place on the terminal only when
// either changes. Both count ant-steps, so entries of many ants weigh as long as they take.
struct ProgressBar {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int shownCells = -1;
    long shownLeft = -1;
    static void report(void* context, std::int64_t done, std::int64_t total) {
        auto* bar = static_cast<ProgressBar*>(context);
        const int cells = total > 0 ? int(done * 40 / total) : 40;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - bar->start).count();
        const long left = done > 0 && total > done ? long(elapsed * double(total - done) / double(done) + 0.5) : 0;
        if (cells == bar->shownCells && left == bar->shownLeft) return;
        bar->shownCells = cells;
        bar->shownLeft = left;
        std::fprintf(stderr, "\r[%-40.*s] %3d%%  about %ld s left  ", cells, "########################################",
                     total > 0 ? int(done * 100 / total) : 100, left);
        std::fflush(stderr);
    }
};

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (int status = parseArguments(argc, argv, args); status >= 0) return status;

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
    if (const char* message = virn::readHistoryOrPicture(*state, bytes)) {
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

    if (!args.output.empty() && !writePicture(screen, virn::pictureTexts(*state), args.output, error)) {
        std::fprintf(stderr, "virn-render: %s: %s\n", args.output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
