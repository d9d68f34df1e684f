// virn-census: runs many rules (letter rules and turmites), one ant each on a grid without walls,
// on all cores, and writes a row per rule with its class (highway, trap, undecided, too-big),
// period, drift and onset, or with random starts a row per rule and distinct end with its
// fingerprint and how often it came; or a shard of a big census, or the merge of shards.
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "many_rules/atlas_rules.h"
#include "many_rules/census_checkpoint.h"
#include "many_rules/census_progress.h"
#include "many_rules/census_rows.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/progress_bar.h"

namespace {

using namespace virn::atlas;

// The usage text; @PERIOD@ stands for the longest period the detector finds.
const char* usageTemplate =
    "Usage: virn-census [OPTIONS] [RULE...] [-o OUT.csv]\n"
    "       virn-census --merge OUT.csv PART...\n"
    "\n"
    "Runs each rule (2 to 16 of the letters L, R, F, B, the first the move on an empty cell, or a turmite\n"
    "table {{{w,t,s},...},...}) for one ant that starts heading up on an empty grid without walls, on all\n"
    "cores at once, and writes one row a rule, in the order given, whatever the number of workers or\n"
    "shards:\n"
    "  rule,class,period,dx,dy,onset,moves,cells,width,height\n"
    "The class is highway (proven to go on for ever: moves per period, drift per period with x to the\n"
    "right and y down, and the first move, counted from 0, from which the ant's path repeats), trap (the\n"
    "ant comes back to the same position, heading, internal state and field: the fewest moves after\n"
    "which all of them repeat, and the first move from which its path does, 0 for a letter rule),\n"
    "undecided (no proof within --moves) or too-big (the grid outgrew the worker's share of --memory).\n"
    "Periods are found up to @PERIOD@ moves, a period P once the run has made about 128 P moves. Then\n"
    "the moves made, the distinct cells visited and their bounding box.\n"
    "\n"
    "Rules:\n"
    "  RULE...             rules or rule numbers, as typed at the rule prompt\n"
    "  --rules FILE        a file of rules, one a line; # starts a comment\n"
    "  --numbers FROM..TO  rule numbers from 2 to 65535, converted under --mode\n"
    "  --mode M            rule number mode 0..3 (default 3)\n"
    "  --letters N         every rule of exactly N letters, or of FROM..TO letters (2 to 16), after the rest\n"
    "  --alphabet LR|LRFB  the letters of --letters (default LR)\n"
    "  --turmites S,C      every turmite table of S states and C colours, after the rest\n"
    "A turmite table has one list a state (from 0), in it one triple a colour (from 0): the colour to\n"
    "write, the turn (1 none, 2 right, 4 back, 8 left), the next state; RL is {{{1,2,0},{0,8,0}}}.\n"
    "Run:\n"
    "  --moves LIMIT       moves per rule, such as 1e9 (default 1e8)\n"
    "  -j N                workers (default: the cores this process may run on)\n"
    "  --memory LIMIT      memory for the whole run, a share for each of the -j workers, such as 8G\n"
    "                      (default: a quarter of the machine's memory, or of the control group's)\n"
    "  --checkpoint FILE   keep the state of the run in FILE, written every few minutes and when the\n"
    "                      process gets SIGTERM or SIGINT; the same command with the same FILE goes on\n"
    "                      from there and writes the bytes an unbroken run writes; FILE goes at the end\n"
    "  --checkpoint-every SECONDS  how often FILE is written (default 300)\n"
    "Random starts:\n"
    "  --starts K          run each rule K times (or starts FROM..TO), each from a B x B square of\n"
    "                      random colours around the ant, made from the seed and the start's number,\n"
    "                      and write one row a rule and distinct end:\n"
    "                        rule,class,period,dx,dy,fingerprint,count,first\n"
    "                      the fingerprint the same for the same highway or trap wherever, whenever\n"
    "                      and in whichever direction it runs; how many starts ended there; the first\n"
    "  --seed S            the seed of the squares (0 to 2^64 - 1), which --starts needs\n"
    "  --box B             the side of the square (1 to 1001, default 11)\n"
    "Output:\n"
    "  -o FILE             the file to write (default, or -: standard output)\n"
    "  --json              one JSON object a line instead of CSV\n"
    "  --rle DIR           also each rule's field at the end of its run, as DIR/RULE.rle: an RLE field\n"
    "                      with its own rule table, which programs that read the format run on\n"
    "  --shard K/N         only the rules at positions K, K+N, K+2N, ... (K from 1), as a shard file\n"
    "  --merge OUT PART... the shard files' rows, back in one output as one run writes it\n"
    "  -h, --help          this text;  --version  the version\n"
    "\n"
    "  virn-census RL RRL LLRR\n"
    "  virn-census --letters 2..10 -o census.csv\n"
    "  virn-census '{{{1,2,1},{0,8,0}},{{1,2,1},{0,2,0}}}' --turmites 2,2 --moves 1e6\n"
    "  virn-census RL LRRL --starts 1000 --seed 7 --box 21\n"
    "  virn-census --letters 2..16 --shard 3/64 -o part3.csv\n"
    "  virn-census --merge census.csv part*.csv\n"
    "\n"
    "Invalid rules are listed on standard error with the rule prompt's message and skipped. On a\n"
    "terminal a bar shows the progress; a summary line ends the run.\n"
    "Exit status: 0 when the output was written; 1 when no valid rule was given or a file cannot be read\n"
    "or written, or a checkpoint is refused; 2 for a wrong command line; 130 when stopped by Ctrl+C or\n"
    "SIGTERM, with no output written (and the run so far in the checkpoint).\n";

// File names and messages that hold them are cut only when absurdly long.
constexpr std::size_t maxPathEcho = 1000;

struct Options {
    std::vector<std::string> rules, ruleFiles;
    std::string numbers, letters, alphabet = "LR", moves = "1e8", memory, output, shard, merge, rle, checkpoint;
    std::string turmites, starts, seed;
    int box = 0;  // 0: not given
    double checkpointEvery = 300;
    int ruleNumberMode = 3;
    int workers = 0;  // 0: the cores this process may run on
    bool json = false;
    // Read from the text ones.
    CensusShard split;
    CensusSettings settings;
};

void addOptions(CLI::App& app, Options& o) {
    app.add_option("rules", o.rules);
    app.add_option("--rules", o.ruleFiles);
    app.add_option("--numbers", o.numbers);
    app.add_option("--mode", o.ruleNumberMode)->check(CLI::Range(0, 3));
    app.add_option("--letters", o.letters);
    app.add_option("--alphabet", o.alphabet)->check(CLI::IsMember({"LR", "LRFB"}));
    app.add_option("--moves", o.moves);
    app.add_option("-j", o.workers)->check(CLI::Range(1, maxCensusWorkers));
    app.add_option("--memory", o.memory);
    app.add_option("-o", o.output);
    app.add_flag("--json", o.json);
    app.add_option("--shard", o.shard);
    app.add_option("--merge", o.merge);
    app.add_option("--checkpoint", o.checkpoint);
    app.add_option("--checkpoint-every", o.checkpointEvery);
    app.add_option("--rle", o.rle);
    app.add_option("--turmites", o.turmites);
    app.add_option("--starts", o.starts);
    app.add_option("--seed", o.seed);
    app.add_option("--box", o.box)->check(CLI::Range(1, virn::maxStartBox));
}

// "K" (starts 1..K) or "FROM..TO", from 1 on; false when it is not that.
bool parseStarts(const std::string& text, CensusStarts& starts) {
    const auto dots = text.find("..");
    std::int64_t from = 1, to = 0;
    if (dots == std::string::npos) {
        if (!virn::parseWholeCount(text, 1e12, to)) return false;
    } else if (!virn::parseWholeCount(text.substr(0, dots), 1e12, from) ||
               !virn::parseWholeCount(text.substr(dots + 2), 1e12, to)) {
        return false;
    }
    starts.first = from, starts.last = to;
    return from >= 1 && from <= to;
}

bool parseSeed(const std::string& text, std::uint64_t& seed) {
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, seed);
    return error == std::errc() && at == end && !text.empty();
}

// --starts with its --seed and --box, or none of them; the complaint, or "" when they are sound.
std::string checkStarts(Options& o) {
    CensusStarts& starts = o.settings.starts;
    if (o.starts.empty()) return !o.seed.empty() || o.box != 0 ? "--seed and --box go with --starts" : "";
    if (!parseStarts(o.starts, starts)) return "--starts: K or FROM..TO, from 1 to 1e12";
    if (o.seed.empty()) return "--starts needs --seed S";
    if (!parseSeed(o.seed, starts.seed)) return "--seed: a whole number from 0 to 18446744073709551615";
    if (o.box != 0) starts.box = o.box;
    if (!o.rle.empty() && starts.count() != 1) return "--rle with --starts: one start at a time (--starts N..N)";
    return "";
}

// Bytes with an optional K, M, G or T (powers of 1024), such as 8G, 512M or 1e9.
bool parseBytes(const std::string& text, std::size_t& bytes) {
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    const std::string unit = end;
    const std::string units = "KMGT";
    const auto at = unit.empty() ? std::string::npos : units.find(char(std::toupper((unsigned char)unit[0])));
    if (!unit.empty() && (at == std::string::npos || unit.size() > 1)) return false;
    if (at != std::string::npos) number *= std::pow(1024.0, double(at + 1));
    if (text.empty() || end == text.c_str() || !(number >= 1 && number <= 1e18)) return false;
    bytes = std::size_t(number);
    return true;
}

// The memory limit of this process's control group (version 2 or 1), or 0 when none is found:
// in a container or a batch job it is lower than the machine's.
double groupMemoryLimit() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    double lowest = 0;
    while (std::getline(groups, line)) {
        const auto colon = line.find(':'), second = line.find(':', colon + 1);
        if (colon == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(colon + 1, second - colon - 1), path = line.substr(second + 1);
        if (!controllers.empty() && controllers != "memory") continue;
        const std::string root = controllers.empty() ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
        const char* file = controllers.empty() ? "/memory.max" : "/memory.limit_in_bytes";
        for (const std::string& folder : {root + path, root}) {
            double limit = 0;  // "max" reads as no number: no limit
            if (std::ifstream(folder + file) >> limit && limit > 0 && (lowest == 0 || limit < lowest)) lowest = limit;
        }
    }
    return lowest;
}

// A quarter of the memory this process may use: the machine's, or its control group's when lower.
std::size_t defaultMemory() {
    double bytes = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
    if (const double group = groupMemoryLimit(); group > 0 && group < bytes) bytes = group;
    return std::size_t(std::max(bytes / 4, double(64 << 20)));
}

// The cores this process may run on (a batch job or taskset may allow fewer than the machine has).
int defaultWorkers() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) return CPU_COUNT(&allowed);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// True when both names lead to one file, whether it exists yet or not.
bool sameFile(const std::string& a, const std::string& b) {
    if (b.empty() || b == "-") return false;
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    auto resolved = [&](const std::string& name) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
    };
    return resolved(a) == resolved(b);
}

// The command line's meaning beyond what CLI11 checks; the complaint, or "" when it is sound.
std::string checkOptions(Options& o, int& lettersFrom, int& lettersTo, int& turmiteStates, int& turmiteColours) {
    if (!o.merge.empty() && o.rules.empty()) return "--merge needs the shard files";
    if (!o.merge.empty() && !o.output.empty()) return "--merge names its output: no -o";
    if (!o.merge.empty() && !o.checkpoint.empty()) return "--merge takes no --checkpoint";
    if (!o.merge.empty() && !o.starts.empty()) return "--merge takes no --starts";
    if (!o.merge.empty()) return o.rle.empty() ? "" : "--merge makes no fields: no --rle";
    if (!(o.checkpointEvery >= 0.01 && o.checkpointEvery <= 1e7)) return "--checkpoint-every: seconds, from 0.01";
    // The checkpoint is removed once the output is written: it must not be the output.
    if (!o.checkpoint.empty() && sameFile(o.checkpoint, o.output)) return "--checkpoint and -o name the same file";
    if (!virn::parseWholeCount(o.moves, 1e18, o.settings.moves)) return "--moves: a whole number from 0 to 1e18";
    if (o.memory.empty()) o.settings.memoryBytes = defaultMemory();
    else if (!parseBytes(o.memory, o.settings.memoryBytes)) return "--memory: bytes, such as 8G, 512M or 1e9";
    if (!o.shard.empty() && !virn::parseShardOption(o.shard, maxCensusShards, o.split.k, o.split.n)) return "--shard: K/N with 1 <= K <= N <= 1048576";
    if (!o.letters.empty() && !parseLetterRange(o.letters, lettersFrom, lettersTo))
        return "--letters: N or FROM..TO, from 2 to 16 letters";
    if (!o.turmites.empty() && !parseTurmiteSize(o.turmites, turmiteStates, turmiteColours))
        return "--turmites: S,C with 1 to 16 states and colours, of at most 2^62 tables";
    if (!o.numbers.empty() && !validRuleNumberRange(o.numbers))
        return "--numbers: a range FROM..TO of rule numbers from 2 to 65535";
    o.settings.workers = o.workers > 0 ? o.workers : defaultWorkers();
    o.settings.rleFolder = o.rle;
    return checkStarts(o);
}

// Every rule given, in order: arguments, files, the range, then the made ones. Status 0, or 1
// after saying why.
int gatherRules(const Options& o, int lettersFrom, int lettersTo, int turmiteStates, int turmiteColours,
                CensusList& list) {
    std::vector<std::string> files;
    for (const std::string& path : o.ruleFiles) {
        if (!virn::readWholeFile(path, files.emplace_back())) {
            std::fprintf(stderr, "virn-census: %s: cannot be read\n", printable(path, maxPathEcho).c_str());
            return 1;
        }
    }
    addCensusRules(list, o.rules, files, o.numbers, o.ruleNumberMode);  // the range checked with the command line
    list.lettersFrom = lettersFrom;
    list.lettersTo = lettersTo;
    list.alphabet = o.alphabet;
    list.turmiteStates = turmiteStates;
    list.turmiteColours = turmiteColours;
    for (const std::string& rejected : list.rejected) std::fprintf(stderr, "virn-census: %s\n", rejected.c_str());
    if (list.count() > 0) return 0;
    std::fputs("virn-census: no valid rule given\n", stderr);
    return 1;
}

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) { interrupted = 1; }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The speed is this process's own: a run that went on from a checkpoint made only some of the moves.
void printSummary(const CensusRun& run, double seconds) {
    const CensusTally t = run.tally();
    const std::string runs = run.starts().count() == 0
                                 ? std::to_string(t.rules) + " rules"
                                 : std::to_string(run.rows()) + " rules, " + std::to_string(run.runsPerRow()) +
                                       " starts each";
    std::fprintf(stderr, "virn-census: %s: %lld highways, %lld traps, %lld undecided, %lld too-big; %.1f s, "
                 "%.0f M moves/s\n",
                 runs.c_str(), (long long)t.highways, (long long)t.traps, (long long)t.undecided, (long long)t.tooBig,
                 seconds, seconds > 0 ? double(run.movesDone()) / seconds / 1e6 : 0.0);
}

// Standard output is named "-" or not named at all.
bool toStandardOutput(const std::string& output) { return output.empty() || output == "-"; }

// Opens the output: a file through the save routine, or memory that goes to standard output at the end.
bool openOutput(const std::string& output, virn::SaveFile& file) {
    if (toStandardOutput(output)) {
        file.openInMemory();
        return true;
    }
    if (file.open(output)) return true;
    std::fprintf(stderr, "virn-census: %s\n", printable(file.error(), maxPathEcho).c_str());
    return false;
}

bool finishOutput(const std::string& output, virn::SaveFile& file) {
    if (!toStandardOutput(output)) {
        if (file.commit()) return true;
        std::fprintf(stderr, "virn-census: %s\n", printable(file.error(), maxPathEcho).c_str());
        return false;
    }
    const std::string& bytes = file.bytes();
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0) return true;
    std::perror("virn-census: standard output");
    return false;
}

// The run's checkpoint, when --checkpoint names one: read before the run, written every so often
// and once more when a signal stops it, removed once the output is written.
class Checkpoint {
public:
    Checkpoint(const Options& o, const std::string& census) : path_(o.checkpoint), census_(census), every_(o.checkpointEvery) {}
    bool wanted() const { return !path_.empty(); }

    // Status 0 to go on (resumed or fresh), or 1 after saying why the file is refused.
    int resume(CensusRun& run) {
        if (!wanted()) return 0;
        std::string state, error;
        switch (readCensusCheckpoint(path_, census_, state, error)) {
            case CheckpointRead::missing: return 0;
            case CheckpointRead::refused: return complain(error), 1;
            case CheckpointRead::read: break;
        }
        if (!run.restore(state)) return complain(path_ + ": a damaged checkpoint"), 1;
        std::fprintf(stderr, "virn-census: going on from %s: %lld of %lld %s done\n", echo(path_).c_str(),
                     (long long)run.runsDone(), (long long)run.runs(), run.starts().count() > 0 ? "starts" : "rules");
        return 0;
    }
    // Writes the checkpoint when `now`, or when it is due.
    void tick(CensusRun& run, bool now) {
        if (!wanted() || (!now && secondsSince(last_) < every_)) return;
        std::string error;
        const std::string state = run.save();
        if (writeCensusCheckpoint(path_, census_, state, error)) written_ = true;
        else if (!failed_) complain(error);  // said once; the run goes on
        failed_ = failed_ || !error.empty();
        last_ = std::chrono::steady_clock::now();
    }
    bool written() const { return written_; }
    const std::string& path() const { return path_; }
    // The output is written: the checkpoint has done its work.
    void remove() const {
        if (wanted()) ::unlink(path_.c_str());
    }

private:
    static std::string echo(const std::string& text) { return printable(text, maxPathEcho); }
    static void complain(const std::string& error) { std::fprintf(stderr, "virn-census: %s\n", echo(error).c_str()); }

    std::string path_, census_;
    double every_ = 300;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    bool written_ = false, failed_ = false;
};

// The list, the move limit and the random starts: what the rows of every shard depend on.
std::string rowSettings(const Options& o, const CensusList& list) {
    std::string settings = list.identity() + " moves " + std::to_string(o.settings.moves);
    if (const CensusStarts& s = o.settings.starts; s.count() > 0)
        settings += " starts " + std::to_string(s.first) + ".." + std::to_string(s.last) + " seed " +
                    std::to_string(s.seed) + " box " + std::to_string(s.box);
    return settings;
}

// Everything that decides the rows: a checkpoint of other settings would give other bytes.
std::string censusOfRun(const Options& o, const CensusList& list, const CensusRun& run) {
    return rowSettings(o, list) + " memory per rule " + std::to_string(run.memoryPerRule()) + " shard " +
           std::to_string(o.split.k) + "/" + std::to_string(o.split.n);
}

int runCensus(const Options& o, const CensusList& list) {
    const std::int64_t rows = o.split.rows(list.count()), starts = std::max<std::int64_t>(1, o.settings.starts.count());
    if (rows > maxCensusRows / starts) {
        if (starts == 1)
            std::fprintf(stderr, "virn-census: %lld rules are more than one run takes (%lld): split them with --shard\n",
                         (long long)rows, (long long)maxCensusRows);
        else
            std::fprintf(stderr, "virn-census: %lld rules of %lld starts are more runs than one run takes (%lld): "
                         "split them with --shard\n", (long long)rows, (long long)starts, (long long)maxCensusRows);
        return 2;
    }
    const CensusFormat format = o.json ? CensusFormat::json : CensusFormat::csv;
    if (const std::int64_t rows = o.split.rows(list.count()); o.split.n > 1 &&
        double(rows) * double(maxCensusRuleBytes(list, o.settings.moves, o.settings.starts, format)) + 4096 >
            double(maxCensusPartBytes)) {
        std::fprintf(stderr, "virn-census: a shard of %lld rules could be too large for its merge (at most %zu MB "
                     "is read): split into more shards\n", (long long)rows, maxCensusPartBytes >> 20);
        return 2;
    }
    std::error_code failed;
    if (!o.rle.empty() && !std::filesystem::is_directory(o.rle) && !std::filesystem::create_directories(o.rle, failed)) {
        std::fprintf(stderr, "virn-census: %s: cannot be made\n", printable(o.rle, maxPathEcho).c_str());
        return 1;
    }
    signal(SIGINT, onInterrupt);
    signal(SIGTERM, onInterrupt);
    CensusRun run(list, o.split, o.settings);
    Checkpoint checkpoint(o, censusOfRun(o, list, run));
    if (const int status = checkpoint.resume(run); status != 0) return status;
    virn::SaveFile file;
    if (!openOutput(o.output, file)) return 1;
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const auto start = std::chrono::steady_clock::now();
    CensusProgress progress(list, o.split, o.settings.moves);
    virn::ProgressBar bar("rules", "moves/s");  // rules done, moves a second, time left
    bool stopping = false;
    const bool finished = run.run([&] {
        if (interrupted && !stopping) {
            checkpoint.tick(run, true);
            run.stop();
            stopping = true;
        }
        if (!stopping) checkpoint.tick(run, false);
        if (!terminal) return;
        progress.look(run, secondsSince(start));
        bar.show(run.runsDone(), run.runs(), double(run.movesDone()), progress.detail().c_str());
    });
    bar.end();
    if (!finished || interrupted) {
        file.abandon();
        if (checkpoint.written())
            std::fprintf(stderr, "virn-census: stopped; the run so far is in %s, and the same command goes on from there\n",
                         printable(checkpoint.path(), maxPathEcho).c_str());
        if (run.rleWritten() > 0)
            std::fprintf(stderr, "virn-census: stopped; no census written, %lld RLE files written to %s\n",
                         (long long)run.rleWritten(), printable(o.rle, maxPathEcho).c_str());
        if (!checkpoint.written() && run.rleWritten() == 0) std::fputs("virn-census: stopped; nothing written\n", stderr);
        return 130;
    }
    // Every setting that changes a row, so that a merge takes only parts that agree on all of them.
    const std::string settings = rowSettings(o, list) + " memory " + std::to_string(run.memoryPerRule());
    writeCensus(file, list, run, o.split, format, settings);
    if (!finishOutput(o.output, file)) return 1;
    checkpoint.remove();
    printSummary(run, secondsSince(start));
    for (const std::string& error : run.rleErrors())
        std::fprintf(stderr, "virn-census: %s\n", printable(error, maxPathEcho).c_str());
    return run.rleErrors().empty() ? 0 : 1;
}

int mergeParts(const Options& o) {
    virn::SaveFile file;
    if (!openOutput(o.merge, file)) return 1;
    std::string error;
    if (!mergeCensus(o.rules, file, error)) {
        file.abandon();
        std::fprintf(stderr, "virn-census: %s\n", printable(error, maxPathEcho).c_str());
        return 1;
    }
    return finishOutput(o.merge, file) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("", "virn-census");
    Options o;
    addOptions(app, o);
    std::string usage = usageTemplate;
    usage.replace(usage.find("@PERIOD@"), 8, std::to_string(virn::censusMaxPeriod));
    if (int status = virn::parseCommandLine(app, argc, argv, usage.c_str()); status >= 0) return status;
    int lettersFrom = 0, lettersTo = -1, turmiteStates = 0, turmiteColours = 0;
    if (const std::string complaint = checkOptions(o, lettersFrom, lettersTo, turmiteStates, turmiteColours);
        !complaint.empty()) {
        std::fprintf(stderr, "virn-census: %s; see virn-census --help\n", complaint.c_str());
        return 2;
    }
    if (!o.merge.empty()) return mergeParts(o);
    CensusList list;
    if (const int status = gatherRules(o, lettersFrom, lettersTo, turmiteStates, turmiteColours, list); status != 0)
        return status;
    return runCensus(o, list);
}
