// virn-render: replays a history file headlessly at full speed, through the program's own reader,
// replay and ant step, and writes the whole screen as an indexed PNG picture.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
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

// ---- the work asked for, and stopping it ----------------------------------------------------

volatile std::sig_atomic_t interrupted = 0;
void noteInterrupt(int) { interrupted = 1; }

struct Interrupted {};  // thrown from the progress report to leave the replay at once

// Each run's iterations times its ants, summed without overflow (an edited file may ask for any).
long double antStepsAsked(const virn::ProgramState& s) {
    long double steps = 0;
    for (int k = 1; k <= s.historyCount; ++k) {
        const virn::HistoryEntry& e = s.historyLog.entries[std::size_t(k)];
        steps += static_cast<long double>(e.iterations) * static_cast<long double>(e.antCount);
    }
    return steps;
}

void durationText(double seconds, char (&text)[64]) {
    if (seconds < 3600) std::snprintf(text, sizeof text, "%.0f minutes", seconds / 60);
    else if (seconds < 86400 * 2) std::snprintf(text, sizeof text, "%.1f hours", seconds / 3600);
    else if (seconds < 86400 * 365.25 * 2) std::snprintf(text, sizeof text, "%.0f days", seconds / 86400);
    else std::snprintf(text, sizeof text, "%.3g years", seconds / (86400 * 365.25));
}

// How long the whole replay will take here: a copy of the work is replayed for a quarter of a
// second and timed. 0 when the copy was done sooner (or Ctrl+C came).
struct Probe {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double seconds = 0;

    static void report(void* context, std::int64_t done, std::int64_t total) {
        auto* probe = static_cast<Probe*>(context);
        if (interrupted) throw Interrupted{};
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - probe->start).count();
        if (elapsed < 0.25 || done <= 0) return;
        probe->seconds = double(total) * elapsed / double(done);
        throw Interrupted{};
    }
};

double measuredSeconds(const virn::ProgramState& state, const virn::Screen& screen) {
    auto copy = std::make_unique<virn::ProgramState>(state);
    virn::Screen scratch = screen;
    virn::HeadlessPlatform platform(scratch);
    Probe probe;
    virn::ReplayProgress progress{&Probe::report, &probe};
    try {
        virn::replayWholeHistory(*copy, scratch, platform, &progress);
    } catch (const Interrupted&) {
    }
    return probe.seconds;
}

void announceWork(const std::string& input, const virn::ProgramState& state, const virn::Screen& screen) {
    std::fprintf(stderr, "virn-render: %s asks for %.0Lf ant-steps\n", input.c_str(), antStepsAsked(state));
    const double seconds = measuredSeconds(state, screen);
    if (seconds <= 60) return;
    char text[64];
    durationText(seconds, text);
    std::fprintf(stderr, "virn-render: about %s at the speed measured\n", text);
}

// The replay's progress: the bar on a terminal, and Ctrl+C.
struct Watch {
    ProgressBar* bar = nullptr;

    static void report(void* context, std::int64_t done, std::int64_t total) {
        auto* watch = static_cast<Watch*>(context);
        if (interrupted) throw Interrupted{};
        if (watch->bar) ProgressBar::report(watch->bar, done, total);
    }
};

// Replays with Ctrl+C watched; false when it was pressed (nothing is written then).
bool replayWatched(virn::ProgramState& state, virn::Screen& screen, virn::Platform& platform, bool terminal) {
    ProgressBar bar;
    Watch watch;
    watch.bar = terminal ? &bar : nullptr;
    virn::ReplayProgress progress{&Watch::report, &watch};
    try {
        virn::replayWholeHistory(state, screen, platform, &progress);
    } catch (const Interrupted&) {
        if (terminal) std::fputc('\n', stderr);
        return false;
    }
    if (terminal) std::fputc('\n', stderr);
    return !interrupted;
}

// A file beyond what the reader takes is refused from its size alone.
bool tooLargeToRead(const std::string& input) {
    struct stat info {};
    return ::stat(input.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           std::uint64_t(info.st_size) > std::uint64_t(virn::maxReadFileBytes);
}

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
    if (tooLargeToRead(args.input)) {
        std::fprintf(stderr, "virn-render: %s: larger than the %zu MB a history file may have\n", args.input.c_str(),
                     virn::maxReadFileBytes >> 20);
        return 1;
    }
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
    std::signal(SIGINT, noteInterrupt);
    announceWork(args.input, *state, screen);
    if (!replayWatched(*state, screen, platform, isatty(STDERR_FILENO) == 1)) {
        std::fprintf(stderr, "virn-render: interrupted; no picture was written\n");
        return 130;
    }

    std::string error;
    if (!virn::writeIndexedPng(screen, args.output, error)) {
        std::fprintf(stderr, "virn-render: %s: %s\n", args.output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
