// virn-render: replays a history file (or a picture carrying one) headlessly at full speed, through
// the program's own reader, replay and ant step, and writes the whole screen as an indexed PNG
// picture that carries the history in turn, or an animation of the replay.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "formats/field_rle.h"
#include "formats/history_file.h"
#include "formats/history_load.h"
#include "formats/history_picture.h"
#include "formats/replay.h"
#include "formats/replay_animation.h"
#include "platform/headless_platform.h"
#include "platform/png_writer.h"
#include "platform/progress_bar.h"
#include "engine/arena_pictures.h"
#include "engine/screen_setup.h"
#include "formats/pattern_file.h"
#include "formats/rle_pattern.h"
#include "platform/command_line.h"
#include "platform/printable.h"
#include "platform/view.h"

namespace {

using virn::printableName;

const char* usage =
    "Usage: virn-render FILE.vrn -o OUT.png\n"
    "       virn-render FILE.vrn --animate OUT.gif [--frames N] [--fps F] [--scale S] [--zoom Z [--follow N]]\n"
    "                   [-o OUT.png] [--rle OUT.rle]\n"
    "       virn-render FILE.vrn --rle OUT.rle\n"
    "       virn-render --size N FILE.vrn -o OUT.png\n"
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
    "               in ant-steps over the whole history, the last one the finished picture, looping;\n"
    "               written whole or not at all, before the picture; - writes it to standard output\n"
    "  --frames N   frames of the animation, 1 to 100000 (default 200)\n"
    "  --fps F      frames a second, 1 to 50 (default 20)\n"
    "  --scale S    the animation's pixels enlarged S times, 1 to 16 (default 1)\n"
    "  --zoom Z     each frame shows the arena zoomed Z times (1, 2, 3, 4, 6, 8, 12 or 16) about the\n"
    "               ant followed, as the window does when it follows an ant: the ant kept in the\n"
    "               middle as far as the arena's edges allow, the ants marked from 4x up\n"
    "  --follow N   the ant followed, numbered in its run (default 1)\n"
    "  --rle OUT.rle  the arena after the replay as an RLE field that carries its own rule table, so\n"
    "               that programs that read the format run it on one generation an iteration;\n"
    "               - writes it to standard output\n"
    "  --size N     a thumbnail instead: OUT.png is the arena alone fitted in N x N pixels\n"
    "               (1 to 4096), each block its most frequent trail colour, as the atlas's tiles;\n"
    "               a history whose replay is more work than 500 million ant-steps (a few\n"
    "               seconds; the cleanser's passes count in) is refused with status 3\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 when the pictures were written; 1 when the file cannot be read or is not a valid\n"
    "history file, or the picture cannot be written (the reason goes to standard error); 2 for a\n"
    "wrong command line; 3 when a thumbnail's history is too much work; 130 when stopped\n"
    "by Ctrl+C before everything asked was written (the message says what was).\n";

// A thumbnail is asked for by a file manager, which waits for it: a history is refused when its
// replay would take more than a few seconds. The bound is on the work, in ant-steps, that the
// cleanser's passes and the paints count in as well (virn::replayWork).
constexpr std::int64_t maxThumbnailWork = 500'000'000;

struct Arguments {
    std::string input, output, animation, rle;
    virn::AnimationSettings animate;
    int size = 0;  // a thumbnail's side; 0 for the whole screen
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
    app.add_option("--size", args.size)->check(CLI::Range(1, 4096))->excludes("--animate");
    app.add_option("--rle", args.rle)->excludes("--size");
    auto* zoom = app.add_option("--zoom", args.animate.zoom)->check(CLI::IsMember(virn::zoomFactors));
    app.add_option("--follow", args.animate.follow)->check(CLI::Range(1, virn::maxAnts))->needs(zoom);
    if (int status = virn::parseCommandLine(app, argc, argv, usage); status >= 0) return status;
    const int toStandardOutput = (args.output == "-") + (args.animation == "-") + (args.rle == "-");
    const char* missing = args.input.empty()                                ? "the history file FILE.vrn is missing"
                          : args.output.empty() && args.animation.empty() && args.rle.empty()
                              ? "-o OUT.png (or --animate OUT.gif, or --rle OUT.rle) is missing"
                          : args.animate.zoom > 1 && args.animation.empty() ? "--zoom needs --animate OUT.gif"
                          : args.size > 0 && args.output.empty()            ? "--size needs -o OUT.png"
                          : args.size > 0 && args.output == "-"             ? "--size writes a file, not -"
                          : toStandardOutput > 1                            ? "only one of -o, --animate and --rle can be -"
                          : !(args.animate.fps >= 1 && args.animate.fps <= 50) ? "--fps: a number from 1 to 50"
                                                                            : nullptr;
    if (!missing) return -1;
    // What is wrong, the usage lines (the text up to its first blank line), and where the rest is.
    const std::string_view lines(usage, std::strstr(usage, "\n\n") - usage + 1);
    std::fprintf(stderr, "virn-render: %s\n%.*sSee virn-render --help for the options.\n", missing, int(lines.size()),
                 lines.data());
    return 2;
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

// The bytes to the named file through the save routine, or to standard output for "-".
bool writeText(const std::string& text, const std::string& output, std::string& error) {
    if (output == "-") {
        if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return true;
        error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    virn::SaveFile file;
    if (file.open(output)) {
        file.write(text);
        if (file.commit()) return true;
    }
    error = file.error();
    return false;
}

// The arena after the replay as an RLE field with its table; what it cannot carry is said.
bool writeRle(const virn::ProgramState& state, const virn::Screen& screen, const std::string& output,
              std::string& error) {
    std::string text, warning;
    if (!virn::arenaRle(state, screen, text, error, warning)) return false;
    if (!warning.empty()) std::fprintf(stderr, "virn-render: %s: %s\n", printableName(output).c_str(), warning.c_str());
    return writeText(text, output, error);
}

// Why the last run of the history cannot be written as an RLE field, before the replay is made.
std::string rleRefusalOf(const virn::ProgramState& state) {
    if (state.historyCount < 1) return "";
    const virn::HistoryEntry& last = state.historyLog.entries[std::size_t(state.historyCount)];
    return virn::rleRefusal(last.ruleSetText, last.antCount);
}

// The arena fitted in size x size, as a plain picture.
bool writeThumbnail(const virn::ProgramState& state, const virn::Screen& screen, int size, const std::string& output,
                    std::string& error) {
    const virn::ScaledPixels thumbnail = virn::fitArena(state, screen, size);
    return virn::writeIndexedPng(thumbnail.pixels.data(), thumbnail.width, thumbnail.height, output, error);
}

// ---- the work asked for, and stopping it ----------------------------------------------------

// Ctrl+C only notes itself here; the replay's poller reads it.
volatile std::sig_atomic_t ctrlC = 0;
void noteInterrupt(int) { ctrlC = 1; }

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
    const long minutes = std::lround(seconds / 60);
    if (seconds < 3600) std::snprintf(text, sizeof text, "%ld minute%s", minutes, minutes == 1 ? "" : "s");
    else if (seconds < 86400 * 2) std::snprintf(text, sizeof text, "%.1f hours", seconds / 3600);
    else if (seconds < 86400 * 365.25 * 2) std::snprintf(text, sizeof text, "%.0f days", seconds / 86400);
    else std::snprintf(text, sizeof text, "%.3g years", seconds / (86400 * 365.25));
}

// The ant-steps asked for, and the work of the replay when its cleanser passes or paints add to it.
void announceWork(const std::string& input, const virn::ProgramState& state) {
    const long double steps = antStepsAsked(state), work = static_cast<long double>(virn::replayWork(state));
    std::fprintf(stderr, "virn-render: %s asks for %.0Lf ant-steps", printableName(input).c_str(), steps);
    if (work > steps * 1.01L) std::fprintf(stderr, ", with the cleanser's passes the work of %.0Lf", work);
    std::fputc('\n', stderr);
}

// The replay's poller: Ctrl+C, the bar on a terminal, and once a quarter of a second of the
// replay itself has been timed, the time the whole will take when that is more than a minute.
// Both count the replay's work, as the polls do.
struct Watch : virn::ReplayPoller {
    virn::ProgressBar* bar = nullptr;  // counts the replay's work, so that entries weigh as long as they take
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool estimated = false;

    bool innerPoll(std::int64_t done, std::int64_t total) override {
        if (ctrlC) setInterrupted();
        if (interrupted()) return true;
        if (!estimated && done > 0) estimate(done, total);
        if (bar) bar->show(done, total);
        return false;
    }

    void estimate(std::int64_t done, std::int64_t total) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed < 0.25) return;
        estimated = true;
        const double seconds = double(total) * elapsed / double(done);
        if (seconds <= 60) return;
        char text[64];
        durationText(seconds, text);
        if (bar) bar->end();
        std::fprintf(stderr, "virn-render: about %s at the speed measured\n", text);
    }
};

enum class Outcome { done, interrupted, failed };

// Replays, or animates the replay when asked, with Ctrl+C watched. An animation is written whole
// or not at all; `animationWritten` says which, whatever came after its commit.
Outcome replayWatched(const Arguments& args, virn::ProgramState& state, virn::Screen& screen, virn::Platform& platform,
                      bool terminal, bool& animationWritten, std::string& error) {
    virn::ProgressBar bar(nullptr, nullptr);
    Watch watch;
    watch.bar = terminal ? &bar : nullptr;
    const std::string animation = args.animation == "-" ? "/dev/stdout" : args.animation;
    animationWritten = false;
    if (animation.empty()) virn::replayWholeHistory(state, screen, platform, &watch);
    else animationWritten = virn::animateWholeHistory(state, screen, platform, args.animate, animation, error, &watch);
    bar.end();
    if (animationWritten) return ctrlC && !(args.output.empty() && args.rle.empty()) ? Outcome::interrupted : Outcome::done;
    if (watch.interrupted() || ctrlC) return Outcome::interrupted;
    return animation.empty() ? Outcome::done : Outcome::failed;
}

// The history of the file named into the state, its screen mode set up: -1, or the exit status
// after saying what is wrong with the file.
int readHistory(const std::string& input, virn::ProgramState& state, virn::Platform& platform) {
    const std::string name = printableName(input);
    std::string bytes, why;
    if (!virn::readWholeFile(input, bytes, why)) {
        std::fprintf(stderr, "virn-render: %s: cannot be read: %s\n", name.c_str(), why.c_str());
        return 1;
    }
    if (virn::LineReader(bytes).next() == virn::patternMagic || virn::looksLikeRle(bytes)) {
        std::fprintf(stderr, "virn-render: %s: %s, not a history (virn %s paints it on a new field)\n", name.c_str(),
                     virn::looksLikeRle(bytes) ? "an RLE field" : "a start pattern", name.c_str());
        return 1;
    }
    if (const char* message = virn::loadHistory(state, platform, bytes)) {
        std::fprintf(stderr, "virn-render: %s: %s\n", name.c_str(), message);
        return 1;
    }
    return -1;
}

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

    if (const int status = readHistory(args.input, *state, platform); status >= 0) return status;

    if (const std::int64_t work = virn::replayWork(*state); args.size > 0 && work > maxThumbnailWork) {
        std::fprintf(stderr,
                     "virn-render: %s: its replay is the work of %lld ant-steps (the cleanser's passes counted in), "
                     "more than the %lld a thumbnail may take\n",
                     printableName(args.input).c_str(), (long long)work, (long long)maxThumbnailWork);
        return 3;
    }

    if (!args.rle.empty()) {
        if (const std::string refusal = rleRefusalOf(*state); !refusal.empty()) {
            std::fprintf(stderr, "virn-render: %s: %s\n", printableName(args.rle).c_str(), refusal.c_str());
            return 1;
        }
    }

    // As after a load in the program: the replay runs with no delay.
    state->fastReplay = 1;
    std::signal(SIGINT, noteInterrupt);
    announceWork(args.input, *state);
    std::string error;
    bool animationWritten = false;
    switch (replayWatched(args, *state, screen, platform, isatty(STDERR_FILENO) == 1, animationWritten, error)) {
        case Outcome::done: break;
        case Outcome::interrupted:
            // Said after the fact: what is on disk now, and nothing is written after this.
            if (animationWritten)
                std::fprintf(stderr, "virn-render: interrupted; the animation %s was written, no picture was written\n",
                             printableName(args.animation).c_str());
            else
                std::fprintf(stderr, "virn-render: interrupted; no picture was written\n");
            return 130;
        case Outcome::failed:
            std::fprintf(stderr, "virn-render: %s: %s\n", printableName(args.animation).c_str(),
                         printableName(error).c_str());
            return 1;
    }

    if (!args.rle.empty() && !writeRle(*state, screen, args.rle, error)) {
        std::fprintf(stderr, "virn-render: %s: %s\n", printableName(args.rle).c_str(), printableName(error).c_str());
        return 1;
    }
    std::string warning;
    const std::vector<virn::PngText> texts = virn::pictureTexts(*state, &warning);
    if (!args.output.empty() && args.size == 0 && !warning.empty())
        std::fprintf(stderr, "virn-render: %s: %s\n", printableName(args.output).c_str(), warning.c_str());
    if (!args.output.empty() && !(args.size > 0 ? writeThumbnail(*state, screen, args.size, args.output, error)
                                                : writePicture(screen, texts, args.output, error))) {
        std::fprintf(stderr, "virn-render: %s: %s\n", printableName(args.output).c_str(),
                     printableName(error).c_str());
        return 1;
    }
    return 0;
}
