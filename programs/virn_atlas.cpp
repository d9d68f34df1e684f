// virn-atlas: runs many rule sets at once, each on a field of its own on all cores, and writes one
// indexed PNG mosaic of their pictures; or a shard of a big atlas, or the merge of shards.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#include <CLI/CLI.hpp>

#include "engine/program_state.h"
#include "engine/screen_setup.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/png_writer.h"
#include "platform/progress_bar.h"
#include "many_rules/atlas_work.h"
#include "version.h"

namespace {

using namespace virn::atlas;
using virn::printableName;

// CLI11 prints this above the option list it builds from the help strings in addOptions, so single
// options are described there and not here.
const char* description =
    "Runs every rule set given, each on a field of its own exactly as VIRN runs it after New (one ant\n"
    "for each rule of the set, as the rule prompt's empty answer gives: a single ant at the centre\n"
    "heading up, more placed at random from --seed; or --ants ants), on all cores at once, and\n"
    "writes one indexed PNG: each tile is the arena scaled down by --scale, each block of cells shown\n"
    "in its most frequent colour, with the rule set under it. Invalid rule sets are listed with the\n"
    "rule prompt's message and skipped.\n"
    "\n"
    "  virn-atlas LR LLRR RRLLLRLLLRRR -o atlas.png\n"
    "  virn-atlas --numbers 2..4095 --mode 3 --iterations 1e6 -o atlas.png\n"
    "  virn-atlas --numbers 2..4095 --shard 3/8 -o part3       (a folder of tiles)\n"
    "  virn-atlas --merge atlas.png part1 part2 ... part8\n"
    "\n"
    "Exit status: 0 when the picture (or shard) was written; 1 when no valid rule set was given or a\n"
    "file cannot be read or written; 2 for a wrong command line; 130 when stopped by Ctrl+C before\n"
    "the picture (or the shard's manifest) was written, with what was written said.";

// Holds the command line as typed, plus what checkOptions reads from it: iterations ends up in
// settings.iterations, and shard in shardK and shardN. Initial values are the defaults, since an
// option that is not given leaves its field untouched. An empty string means that the option is
// absent.
struct Options {
    std::vector<std::string> rules;
    std::vector<std::string> ruleFiles;
    std::string numbers, iterations = "100000", output, histories, shard, merge;
    int ruleNumberMode = 3;
    // hardware_concurrency may return 0 when the number of cores is unknown; the max keeps at
    // least one worker.
    int workers = int(std::max(1u, std::thread::hardware_concurrency()));
    int shardK = 0, shardN = 1;
    Settings settings;
};

// A signal handler gets no context argument, so it reaches the run's stop flag through this
// pointer. It is null until runAtlas sets it, which has to happen before the handlers are
// installed.
std::atomic<bool>* stopFlag = nullptr;

// Only sets a flag, because printing, allocating or locking is not allowed inside a signal
// handler. The report of the stop is left to runAtlas, once the writer has returned.
extern "C" void onInterrupt(int) {
    if (stopFlag) stopFlag->store(true);
}

// Binds each option to a field of o by reference, so o must outlive the parse. Simple ranges are
// checked here; values that stay text, such as 1e6 or 3/8, are left to checkOptions.
void addOptions(CLI::App& app, Options& o) {
    app.add_option("rules", o.rules, "rule sets (or rule numbers), as typed at the rule prompt");
    app.add_option("--rules", o.ruleFiles, "a file of rule sets, one a line, # starts a comment")->check(CLI::ExistingFile);
    app.add_option("--numbers", o.numbers, "a range of rule numbers FROM..TO, as the rule prompt converts them");
    app.add_option("--mode", o.ruleNumberMode, "rule number mode 0..3 (default 3)")->check(CLI::Range(0, 3));
    app.add_option("--iterations", o.iterations, "iterations per rule, such as 100000 or 1e6 (default 100000)");
    app.add_option("--ants", o.settings.ants, "ants for every rule set, 1..200 (default: one per rule of the set)")
        ->check(CLI::Range(1, virn::maxAnts));
    app.add_option("--seed", o.settings.seed, "the seed that places more than one ant (default 1)");
    app.add_option("--shift", o.settings.colourShift, "colour shift 0..14 (default 0)")->check(CLI::Range(0, 14));
    app.add_option("--screen", o.settings.screenMode, "screen mode: 18 (640 x 480) or 19 (800 x 600, default)")
        ->check(CLI::Range(virn::minScreenMode, virn::maxScreenMode));
    app.add_option("--scale", o.settings.scale, "each tile is the arena scaled down by this (default 4)")->check(CLI::Range(1, 64));
    app.add_option("--columns", o.settings.columns, "tiles a row (default: a square mosaic)")->check(CLI::Range(1, 100000));
    // Not marked as required, because --merge names its own picture; checkOptions asks for it in
    // the other modes.
    app.add_option("-o", o.output, "the picture to write (a folder with --shard)");
    app.add_option("-j", o.workers, "workers (default: the machine's cores)")->check(CLI::Range(1, 4096));
    app.add_option("--histories", o.histories, "a folder for each run's history file, to open in virn or virn-render");
    app.add_option("--shard", o.shard, "K/N: make only the rules at positions K modulo N (K from 1 to N)");
    app.add_option("--merge", o.merge, "assemble the shard folders given as arguments into this picture");
}

// The command line's meaning beyond what CLI11 checks; the complaint, or "" when it is sound.
std::string checkOptions(Options& o) {
    // The merge cases come first and return, since a merge takes its folders from the positional
    // arguments and needs neither -o nor the run options. What follows applies only to a run or a
    // shard.
    if (!o.merge.empty() && o.rules.empty()) return "--merge needs the shard folders";
    if (!o.merge.empty()) return o.output.empty() ? "" : "--merge names its picture: no -o";
    if (o.output.empty()) return "-o is required";
    // Converts while it checks: 1e6 becomes 1000000 in settings.iterations, and 1e15 is the upper
    // limit passed.
    if (!virn::parseWholeCount(o.iterations, 1e15, o.settings.iterations)) return "--iterations: a whole number from 0 up";
    if (!o.shard.empty() && !virn::parseShardOption(o.shard, std::numeric_limits<int>::max(), o.shardK, o.shardN))
        return "--shard: K/N with 1 <= K <= N <= " + std::to_string(std::numeric_limits<int>::max());
    if (!o.numbers.empty() && !validRuleNumberRange(o.numbers))
        return "--numbers: a range FROM..TO of rule numbers from 2 to 65535";
    return "";
}

// Every rule given, in order: arguments, then files, then the range. False when a file is unreadable.
bool gatherRules(const Options& o, RuleList& list) {
    // One checker serves all three sources, so every rule is judged under the same screen mode and
    // rule number mode.
    RuleChecker checker(o.settings.screenMode, o.ruleNumberMode);
    for (const std::string& typed : o.rules) checker.add(list, typed);
    for (const std::string& path : o.ruleFiles) {
        std::string bytes, why;
        if (!virn::readWholeFile(path, bytes, why)) {
            std::fprintf(stderr, "virn-atlas: %s: cannot be read: %s\n", printableName(path).c_str(), why.c_str());
            return false;
        }
        checker.addFile(list, bytes);
    }
    if (!o.numbers.empty()) checker.addRange(list, o.numbers);  // checked with the command line
    // Rejected rules are only reported here; main gives up when no valid one is left. An
    // unreadable file returns earlier, before this list is printed.
    for (const std::string& rejected : list.rejected) std::fprintf(stderr, "virn-atlas: %s\n", rejected.c_str());
    return true;
}

// The bar on a terminal: rules done, ant-steps a second, time left.
struct Bar {
    const Progress* progress = nullptr;
    int total = 0;
    virn::ProgressBar bar{"rules", "ant-steps/s"};

    // A static function with a void pointer, so that it can be passed as a plain Tick. The context
    // must point to a Bar, as the &bar given beside it in runAtlas does.
    static void draw(void* context) {
        auto* b = static_cast<Bar*>(context);
        b->bar.show(b->progress->done.load(), b->total, double(b->progress->antSteps.load()));
    }
};

// What a stopped run leaves behind, in words.
std::string writtenWhenStopped(const Options& o, const Job& job, const Progress& progress) {
    // A mosaic counts as nothing written, while a shard leaves separate tiles that can be counted:
    // 12 finished out of 512 chosen reads "12 of 512 tiles written to" and the folder.
    std::string text;
    if (o.shard.empty()) text = "no picture written";
    else text = std::to_string(progress.tilesWritten.load()) + " of " + std::to_string(job.chosen.size()) +
                " tiles written to " + printableName(o.output) + ", without a manifest: the shard is not finished";
    const int histories = progress.historiesWritten.load();
    if (histories > 0)
        text += "; " + std::to_string(histories) + " history files written to " + printableName(o.histories);
    return text;
}

int runAtlas(const Options& o, const RuleList& list) {
    // chosen holds this shard's positions in the whole list. By the rule in the help, 3/8 of 4094
    // rules takes positions 3, 11, 19 and so on to 4091, which is 512 of them.
    Job job{o.settings, list.rules, shardPositions(int(list.rules.size()), o.shardK, o.shardN), o.workers, o.histories,
            newRunId()};
    // Laid out from the full list and not from the chosen positions, so that shards made with the
    // same rules and settings agree on the mosaic they belong to.
    const Layout layout = makeLayout(o.settings, list.rules);
    std::string error;
    if (!checkLayout(layout, error)) {
        std::fprintf(stderr, "virn-atlas: %s: %s\n", printableName(o.output).c_str(), printableName(error).c_str());
        return 1;
    }
    std::error_code failed;
    // create_directories returns false for a folder that already exists, so that case is tested
    // first and does not count as a failure.
    if (!o.histories.empty() && !std::filesystem::is_directory(o.histories) &&
        !std::filesystem::create_directories(o.histories, failed)) {
        std::fprintf(stderr, "virn-atlas: %s: cannot be made: %s\n", printableName(o.histories).c_str(),
                     failed.message().c_str());
        return 1;
    }
    Progress progress;
    // Set before the signal calls below, so that a signal caught by the handler finds the flag.
    // Until then the signals keep the disposition the process started with.
    stopFlag = &progress.stop;
    signal(SIGINT, onInterrupt);
    signal(SIGTERM, onInterrupt);
    Bar bar{&progress, int(job.chosen.size())};
    // Without a terminal the tick is null, which keeps the bar out of a redirected error stream.
    const Tick tick = isatty(STDERR_FILENO) == 1 ? &Bar::draw : nullptr;
    const bool written = o.shard.empty() ? writeMosaic(job, layout, o.output, progress, tick, &bar, error)
                                         : writeShard(o.output, job, layout, o.shardK, o.shardN, progress, tick, &bar, error);
    // Ends the bar before the messages below go to the same stream.
    bar.bar.end();
    int status = written ? 0 : 1;
    // These failures can accompany a finished picture, so they turn the status into 1 even when
    // written is true.
    for (const std::string& failure : progress.errors)
        std::fprintf(stderr, "virn-atlas: %s\n", printableName(failure).c_str()), status = 1;
    if (!written && !error.empty()) std::fprintf(stderr, "virn-atlas: %s\n", printableName(error).c_str());
    if (written || !error.empty()) return status;
    // Stopped: the message says what is on disk, which is what the status follows.
    std::fprintf(stderr, "virn-atlas: stopped; %s\n", writtenWhenStopped(o, job, progress).c_str());
    // 130 is 128 plus 2, the number of SIGINT, by shell custom; a stop by SIGTERM returns it too.
    return 130;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(description, "virn-atlas");
    app.set_version_flag("--version", std::string("virn-atlas ") + virn::virnVersion);
    Options o;
    addOptions(app, o);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Said here rather than by CLI11, so that an option's value is printed escaped.
        std::fprintf(stderr, "virn-atlas: %s\nRun with --help for more information.\n", virn::commandLineComplaint(e).c_str());
        return 2;
    }
    // This call also fills in the iterations and the shard numbers, so it has to come before
    // gatherRules and runAtlas.
    if (const std::string complaint = checkOptions(o); !complaint.empty()) {
        std::fprintf(stderr, "virn-atlas: %s\nRun with --help for more information.\n", complaint.c_str());
        return 2;
    }
    if (!o.merge.empty()) {
        std::string error;
        // In a merge the positional arguments in o.rules are shard folders, so this branch must
        // return before gatherRules would read them as rule sets.
        if (mergeShards(o.rules, o.merge, error)) return 0;
        std::fprintf(stderr, "virn-atlas: %s\n", printableName(error).c_str());
        return 1;
    }
    RuleList list;
    if (!gatherRules(o, list)) return 1;
    if (list.rules.empty()) {
        std::fputs("virn-atlas: no valid rule set given\n", stderr);
        return 1;
    }
    return runAtlas(o, list);
}
