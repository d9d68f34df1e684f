// virn-render: replays a history file headlessly at full speed, through the program's own reader,
// replay and ant step, and writes the whole screen as an indexed PNG picture.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "history/history_file.h"
#include "history/replay.h"
#include "screen/headless_platform.h"
#include "screen/png_writer.h"
#include "core/screen_setup.h"

namespace {

const char* usage =
    "Usage: virn-render FILE.vrn -o OUT.png\n"
    "\n"
    "Replays the history file FILE.vrn (as saved by VIRN's history menu) at full speed, without a\n"
    "window, and writes the whole screen it leaves - arena, border and text rows - as an indexed\n"
    "PNG picture OUT.png in the 16 VGA colours. The picture is the one the program shows after\n"
    "loading the same file.\n"
    "\n"
    "Options:\n"
    "  -o OUT.png   the picture to write (required); an existing file is replaced only when the\n"
    "               whole picture was written\n"
    "  -h, --help   show this text\n"
    "\n"
    "Exit status: 0 when the picture was written; 1 when the file cannot be read or is not a valid\n"
    "history file, or the picture cannot be written (the reason goes to standard error); 2 for a\n"
    "wrong command line.\n";

struct Arguments {
    std::string input, output;
    bool help = false;
};

bool parseArguments(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            args.help = true;
        } else if (a == "-o") {
            if (++i >= argc || !args.output.empty()) return false;
            args.output = argv[i];
        } else if (a.size() > 1 && a[0] == '-') {
            return false;
        } else if (args.input.empty()) {
            args.input = a;
        } else {
            return false;
        }
    }
    return args.help || (!args.input.empty() && !args.output.empty());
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
    virn::replayWholeHistory(*state, screen, platform, terminal ? &progress : nullptr);
    if (terminal) std::fputc('\n', stderr);

    std::string error;
    if (!virn::writeIndexedPng(screen, args.output, error)) {
        std::fprintf(stderr, "virn-render: %s: %s\n", args.output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
