// A long random dialogue on the headless platform: keys of every menu in both cases, arrows,
// digits, Esc, Enter, the close request, typed answers of every kind and file names in a fresh
// folder, one input at a time, with the program's invariants checked after each input.
//
//   VIRN_SOAK_SEED    the generator's seed (printed; set it to repeat a run)
//   VIRN_SOAK_INPUTS  the number of keys delivered (default 100000; 40000 under the sanitizers)
//   VIRN_SOAK_TRACE   when set, every section entered and every key is printed
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/history_log.h"
#include "engine/resets.h"
#include "formats/history_file.h"
#include "platform/files.h"
#include "formats/pattern_file.h"
#include "dialogue/driver.h"
#include "dialogue/sections.h"
#include "platform/headless_platform.h"
#include "engine/screen_setup.h"

namespace virn {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr long defaultInputs = 40000;
#else
constexpr long defaultInputs = 100000;
#endif

constexpr long maxIdlePolls = 300;           // polls without a key before the next one in a run
constexpr double maxVirtualSecondsPerPoll = 600;  // 200 ants at the slowest delay, and some

long environmentNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

struct StopSoak {};  // thrown from the key queue once every input has been delivered

class Soak;

// The headless platform with its keys made on demand by the soak's generator.
class SoakPlatform : public HeadlessPlatform {
public:
    SoakPlatform(Screen& screen, Soak& soak) : HeadlessPlatform(screen), soak_(soak) {}
    bool keyWaiting() override;
    void pause(double seconds) override {
        if (keyWaiting()) return;
        HeadlessPlatform::pause(seconds);
    }
    bool setMode(int width, int height) override {
        if (refuseNext) {
            refuseNext = false;
            return false;
        }
        return HeadlessPlatform::setMode(width, height);
    }
    bool refuseNext = false;

protected:
    Key readKey() override;

private:
    Soak& soak_;
};

class Soak {
public:
    Soak(std::uint64_t seed, long inputs) : rng_(seed), limit_(inputs) {
        initialiseProgramState(state);
        state.screenMode = 19;
    }

    std::unique_ptr<ProgramState> statePtr = std::make_unique<ProgramState>();
    ProgramState& state = *statePtr;
    Screen screen;
    SoakPlatform platform{screen, *this};
    Context ctx{state, screen, platform};

    std::map<Section, long> entered;
    std::atomic<long> progress{0};  // inputs and idle polls, for the watchdog
    Section current = Section::intro;
    bool antsFromPrompt = false;  // the ants on the field were placed at the rule prompt
    bool fieldCleared = false;    // New has cleared the screen since the intro or the error screen
    long inputs = 0, idlePolls = 0, programEnds = 0, startUpFailures = 0, signalsSent = 0, modesRefused = 0;
    int mostHistory = 0, mostPattern = 0;  // the largest counts reached
    long historiesReadBack = 0, patternsReadBack = 0, rescuesReadBack = 0;
    std::string violation;  // the first invariant that failed, with the input number

    // Runs the program (restarting it after each orderly end) until every input is delivered.
    void run() {
        try {
            for (;;) {
                start();
                Section section = Section::intro;
                while (section != Section::end) {
                    enter(section);
                    section = runSection(ctx, section);
                }
                ++programEnds;
                ++entered[Section::end];
            }
        } catch (const StopSoak&) {
        }
    }

    // Start-up as the program makes it; a display refused before the first intro ends the program
    // with a report, so the soak starts it again.
    void start() {
        for (;;) {
            initialiseProgramState(state);
            if (rerunReset(state, platform)) return;
            ++startUpFailures;
        }
    }

    bool keyWaiting() {
        if (idle_ > 0) return false;
        return true;
    }

    Key next() {
        check();
        ++progress;
        if (idle_ > 0) {
            --idle_;
            ++idlePolls;
            return Key{};
        }
        if (queue_.empty()) {
            if (inputs >= limit_) throw StopSoak{};
            refill();
        }
        Key k = queue_.front();
        queue_.pop_front();
        ++inputs;
        if (trace_) std::printf(k.isExtended() ? "<0%c>" : (k.ch < 32 ? "<%d>" : "%c"), k.isExtended() ? k.extended : k.ch);
        // In a run or a replay the next key comes after a bounded number of empty polls.
        if (queue_.empty() && (current == Section::runLoop || current == Section::replayStart ||
                               current == Section::replayRunning))
            idle_ = long(rng_() % (chance(30) ? 10 : maxIdlePolls));
        lastClock_ = platform.clock();
        return k;
    }

private:
    std::mt19937_64 rng_;
    long limit_;
    std::deque<Key> queue_;
    long idle_ = 0;
    double lastClock_ = 0;

    const bool trace_ = std::getenv("VIRN_SOAK_TRACE") != nullptr;

    void enter(Section section) {
        if (trace_) std::printf("\n[%s] ", sectionName(section));
        ++entered[section];
        if (section == Section::errorScreen && ctx.failure.code == failTerminate) checkRescueFile();
        if (current == Section::historySave || current == Section::patternSave) checkSavedFiles(current);
        if (section == Section::historySave || section == Section::patternSave) filesBefore_ = files();
        // The driver shows any exception a section lets out on the error screen: only signals and
        // refused screen modes may lead there in this dialogue.
        if (section == Section::errorScreen &&
            (ctx.failure.location == locUnexpected || ctx.failure.location == locOutOfMemory))
            fail("an exception escaped a section (failure " + std::to_string(ctx.failure.code) + " at " +
                 std::to_string(ctx.failure.location) + ")");
        if (section == Section::historyLoad || section == Section::replayStart || section == Section::unNew ||
            section == Section::rerunReset || section == Section::intro)
            antsFromPrompt = false;
        if (current == Section::rulePrompt && section == Section::runLoop) antsFromPrompt = true;
        // The error screen keeps the picture, the intro's text included, for choice 2.
        if (section == Section::newField) fieldCleared = true;
        if (section == Section::intro || section == Section::errorScreen) fieldCleared = false;
        current = section;
    }

    // Every regular file of the working folder and of dir/, with its size and time of change.
    using Listing = std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>>;
    static Listing files() {
        Listing listing;
        for (const char* folder : {".", "dir"}) {
            std::error_code error;
            for (const auto& item : fs::directory_iterator(folder, error)) {
                if (!item.is_regular_file(error)) continue;
                listing[item.path().string()] = {item.file_size(error), item.last_write_time(error)};
            }
        }
        return listing;
    }
    Listing filesBefore_;
    std::set<std::string> rescueFiles_;  // the rescue files read back already
    std::unique_ptr<ProgramState> scratch_;

    static bool isRescueFile(const std::string& name) { return name.find("virn-rescue-") != std::string::npos; }

    // A history written by the program reads back into the same log, settings and paints.
    void readBackHistory(const std::string& name, const std::string& bytes) {
        if (!scratch_) {
            scratch_ = std::make_unique<ProgramState>();
            initialiseProgramState(*scratch_);
        }
        ProgramState& back = *scratch_;
        back.screenMode = back.appliedScreenMode = state.appliedScreenMode;
        if (const char* message = readHistoryFile(back, bytes))
            return fail("the saved " + name + " does not load: " + message);
        compareLogs(back, name);
    }

    // SIGTERM keeps the runs in a new rescue file before the error screen shows, whatever the
    // section it came in.
    void checkRescueFile() {
        bool written = false;
        for (const auto& item : files()) {
            const std::string& name = item.first;
            if (!isRescueFile(name) || !rescueFiles_.insert(name).second) continue;
            written = true;
            ++rescuesReadBack;
            std::string bytes;
            if (!readWholeFile(name, bytes)) return fail("the rescue file " + name + " cannot be read");
            readBackHistory(name, bytes);
        }
        if (!written && state.historyCount >= 1) fail("SIGTERM left the runs in no rescue file");
    }

    // A history or pattern the save dialogue has just written reads back into the same log or
    // pattern.
    void checkSavedFiles(Section saver) {
        for (const auto& [name, stamp] : files()) {
            auto before = filesBefore_.find(name);
            if ((before != filesBefore_.end() && before->second == stamp) || rescueFiles_.count(name)) continue;
            std::string bytes;
            if (!readWholeFile(name, bytes)) return fail("the saved " + name + " cannot be read");
            if (saver == Section::historySave) {
                ++historiesReadBack;
                readBackHistory(name, bytes);
                continue;
            }
            if (!scratch_) {
                scratch_ = std::make_unique<ProgramState>();
                initialiseProgramState(*scratch_);
            }
            ++patternsReadBack;
            if (readPatternFile(*scratch_, bytes) != PatternFile::loaded)
                return fail("the saved pattern " + name + " does not load");
            comparePatterns(*scratch_, name);
        }
    }

    void comparePatterns(const ProgramState& back, const std::string& name) {
        if (back.patternCount != state.patternCount)
            return fail("the saved pattern " + name + " reads back with another count");
        for (int k = 1; k <= state.patternCount; ++k)
            if (state.startPattern.patternEntries[std::size_t(k)] != back.startPattern.patternEntries[std::size_t(k)])
                return fail("pattern entry " + std::to_string(k) + " of " + name + " reads back differently");
    }

    void compareLogs(const ProgramState& back, const std::string& name) {
        const ProgramState& s = state;
        if (back.historyCount != s.historyCount || back.cleanserInterval != s.cleanserInterval ||
            back.screenMode != s.screenMode || back.patternOnScreen != s.patternOnScreen)
            return fail("the saved " + name + " reads back with other counts or settings");
        for (int k = 1; k <= s.historyCount; ++k) {
            const HistoryEntry& a = s.historyLog.entries[std::size_t(k)];
            const HistoryEntry& b = back.historyLog.entries[std::size_t(k)];
            if (a.ruleSetText != b.ruleSetText || a.antCount != b.antCount || a.colourShift != b.colourShift ||
                a.iterations != b.iterations)
                return fail("entry " + std::to_string(k) + " of the saved " + name + " reads back differently");
            for (int i = 1; i <= a.antCount; ++i) {
                const AntStart& x = s.historyLog.antStart(k, i);
                const AntStart& y = back.historyLog.antStart(k, i);
                if (x.x != y.x || x.y != y.y || x.heading != y.heading)
                    return fail("ant " + std::to_string(i) + " of entry " + std::to_string(k) + " of the saved " +
                                name + " reads back differently");
            }
        }
        // The pattern painted before the first run, and every paint over the runs where it was made:
        // what the picture was built from. The start pattern itself may have moved on since (a
        // halted replay drops the paints after its point but not the pattern they left).
        if (firstPatternLines(back) != firstPatternLines(s))
            return fail("the pattern painted before the runs of the saved " + name + " reads back differently");
        if (back.latePaintCount != s.latePaintCount)
            return fail("the saved " + name + " reads back with " + std::to_string(back.latePaintCount) + " paints over its runs, not " +
                        std::to_string(s.latePaintCount));
        for (int p = 1; p <= s.latePaintCount; ++p) {
            const LatePaint& a = s.latePaints[std::size_t(p)];
            const LatePaint& b = back.latePaints[std::size_t(p)];
            if (a.entry != b.entry || a.iterations != b.iterations || a.clearsField != b.clearsField || a.lines != b.lines)
                return fail("paint " + std::to_string(p) + " over the runs of the saved " + name + " reads back differently");
        }
    }

    void fail(const std::string& what) {
        if (trace_ && violation.empty()) std::printf(" <<VIOLATION: %s>> ", what.c_str());
        if (violation.empty())
            violation = "input " + std::to_string(inputs) + " in " + sectionName(current) + ": " + what;
    }

    void check() {
        const ProgramState& s = state;
        mostHistory = std::max(mostHistory, s.historyCount);
        mostPattern = std::max(mostPattern, s.patternCount);
        if (s.historyCount < 0 || s.historyCount > maxHistoryEntries) fail("historyCount " + std::to_string(s.historyCount));
        if (s.unNewCount < 0 || s.unNewCount > maxHistoryEntries) fail("unNewCount " + std::to_string(s.unNewCount));
        if (s.patternCount < 0 || s.patternCount > maxPatternEntries) fail("patternCount " + std::to_string(s.patternCount));
        if (s.antCount < 0 || s.antCount > maxAnts) fail("antCount " + std::to_string(s.antCount));
        if (s.ruleTable.ruleCount < 0 || s.ruleTable.ruleCount > maxRules) fail("ruleCount " + std::to_string(s.ruleTable.ruleCount));
        if (s.patternOnScreen != 0 && s.patternOnScreen != 1) fail("patternOnScreen " + std::to_string(s.patternOnScreen));
        if (int(s.recoveryPoint) < int(RecoveryPoint::empty) || int(s.recoveryPoint) > int(RecoveryPoint::replayrecover2))
            fail("recoveryPoint out of range");
        // The ants a run steps stay inside the arena. The paused menu may hold the ants of a
        // placement cut short, or of a rule set whose run never started; it does not step them.
        if (antsFromPrompt && current == Section::runLoop) {
            const Arena& a = s.arena;
            for (int i = 1; i <= s.antCount; ++i) {
                const Ant& ant = s.antTable.ants[std::size_t(i)];
                if (!(ant.x > a.left && ant.x < a.right && ant.y > a.top && ant.y < a.bottom))
                    fail("ant " + std::to_string(i) + " at " + std::to_string(ant.x) + "," + std::to_string(ant.y) +
                         " outside the arena");
            }
        }
        if (screen.cursorRow() < 1 || screen.cursorRow() > screen.textRows() || screen.cursorColumn() < 1 ||
            screen.cursorColumn() > screen.textColumns() + 1)
            fail("text cursor at " + std::to_string(screen.cursorRow()) + "," + std::to_string(screen.cursorColumn()));
        for (int r : {1, 2})
            if (int(screen.row(r).size()) != screen.textColumns()) fail("row " + std::to_string(r) + " has the wrong width");
        if (current == Section::runLoop && fieldCleared) {
            // No text over the arena while the ants run.
            for (int r = 3; r <= screen.textRows(); ++r)
                if (screen.row(r).find_first_not_of(std::string(" \0", 2)) != std::string::npos)
                    fail("text on row " + std::to_string(r) + " during a run: " + screen.row(r));
        }
        double advance = platform.clock() - lastClock_;
        if (advance > maxVirtualSecondsPerPoll * double(1 + idlePolls - idlePollsAtLastKey_))
            fail("virtual time leapt by " + std::to_string(advance) + " s");
        if (idle_ == 0) idlePollsAtLastKey_ = idlePolls;
    }
    long idlePollsAtLastKey_ = 0;

    // --- the generator ---

    long pick(long n) { return long(rng_() % std::uint64_t(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    template <std::size_t N>
    const char* oneOf(const char* const (&items)[N]) { return items[pick(N)]; }

    void press(char c) { queue_.push_back(Key::character(c)); }
    void press(Key k) { queue_.push_back(k); }
    void type(const std::string& line) {
        for (char c : line) press(c);
        if (chance(3)) press(keyBackspace);
        press(keyEnter);
    }
    // A letter of the menu, in either case, or now and then any other key.
    void menuKey(const char* letters) {
        if (chance(4)) return press(Key::closeRequest());
        if (chance(10)) return press(anyKey());
        char c = letters[pick(long(std::strlen(letters)))];
        if (chance(50) && c >= 'A' && c <= 'Z') c = char(c + 32);
        press(c);
    }
    Key anyKey() {
        static const char others[] = "0123456789abcdefghijklmnopqrstuvwxyz ;,./-+=";
        switch (pick(6)) {
            case 0: return Key::extendedKey("HPKM"[pick(4)]);
            case 1: return Key::character(keyEscape);
            case 2: return Key::character(keyEnter);
            default: return Key::character(others[pick(long(sizeof others - 1))]);
        }
    }

    std::string number() {
        static const char* const numbers[] = {"", "0", "1", "2", "3", "7", "12", "199", "200", "201", "-1", "-250",
                                              "2.5", "3.5", "0.4", "1e3", "1e9", "-1e9", "99999999999999999999",
                                              "1e400", "&HFF", "&B11", "abc", " 5", "5x", ".", "-", "1D2"};
        return oneOf(numbers);
    }
    std::string ruleSet() {
        static const char* const rules[] = {"LR", "RL", "lr", "LLRR", "LRL", "RLR", "LRFB:RL", "FL:LR", "L", "L:R",
                                            "LR:", ":LR", "LR::LR", "LRX", "235", "&HEB", "1.2", "2", "65535",
                                            "65536", "12:LR", " LR", "LLLLLLLLLLLLLLLLL", "LRLRLRLRLRLRLRLRLRLRLRLR"};
        if (chance(25)) return "";  // the options menu
        if (chance(20)) {
            std::string random;
            for (long n = pick(20) + 1; n > 0; --n) random += "LRFB:x"[pick(chance(90) ? 5 : 6)];
            return random;
        }
        return oneOf(rules);
    }
    std::string fileName() {
        static const char* const names[] = {"", "runs", "runs.vrn", "b", "shape", "shape.ptn", "junk", "missing",
                                            "sub/x", ".", "..", "nodir/deeper/file", "  spaced  ", "a,b", "CAPS.VRN",
                                            "dir/", "full", "big", "full.vrn", "big.ptn"};
        return oneOf(names);
    }

    // True when the text cursor's row shows one of the line prompts.
    bool atPrompt() {
        static const char* const prompts[] = {"chars:", "How many", "Color shift", "X:", "Y:", "Direction",
                                              "wall hit", "iteration number", "overwrite", "File to", "New value"};
        const std::string row = screen.row(screen.cursorRow());
        for (const char* p : prompts)
            if (row.find(p) != std::string::npos) return true;
        return false;
    }

    // The answer to the question at the text cursor's row.
    void answerPrompt() {
        const std::string row = screen.row(screen.cursorRow());
        auto shows = [&row](const char* text) { return row.find(text) != std::string::npos; };
        if (shows("New value")) return type(chance(30) ? "" : number());
        if (shows("chars:")) return type(ruleSet());
        if (shows("How many")) return type(chance(40) ? "" : number());
        if (shows("Color shift")) return type(chance(40) ? "" : number());
        if (shows("X:")) return type(chance(30) ? oneOf({"", "C", "L", "R", "c"}) : number());
        if (shows("Y:")) return type(chance(30) ? oneOf({"", "C", "T", "B", "b"}) : number());
        if (shows("Direction")) return type(oneOf({"", "U", "R", "D", "L", "u", "x", "UP"}));
        if (shows("wall hit")) return type(oneOf({"", "y", "n", "Yes", " y"}));
        if (shows("iteration number")) return type(oneOf({"", "", "1", "5", "50", "300", "0", "-3", "2.5", "x"}));
        if (shows("overwrite")) return type(oneOf({"y", "n", "", " yes", "Y"}));
        if (shows("File to")) return type(fileName());
        std::string line;
        for (long n = pick(8); n > 0; --n) line += char(' ' + pick(95));
        type(line);
    }

    void refill() {
        if (chance(1) && pick(10) == 0) {
            Platform::pendingSignal = oneOf({"\x09", "\x0d", "\x0f"})[0];
            ++signalsSent;
        }
        if (current == Section::optionsMenu && atPrompt()) return answerPrompt();  // the cleanser question
        switch (current) {
            case Section::intro:
                if (chance(20)) {
                    if (chance(10)) {  // the display refuses the other size
                        platform.refuseNext = true;
                        ++modesRefused;
                    }
                    return press(chance(50) ? 'S' : 's');
                }
                return menuKey(chance(20) ? "R" : "ABNQ ");
            case Section::rulePrompt:
            case Section::historySave:
            case Section::historyLoad:
            case Section::patternSave:
            case Section::patternLoad:
                return chance(3) ? press(anyKey()) : answerPrompt();
            case Section::runLoop: return menuKey(chance(60) ? "FS" : "FSPQ ");
            case Section::pausedMenu: return menuKey(chance(3) ? "X" : "RNHCQ ");
            case Section::optionsMenu: return menuKey(chance(3) ? "X" : "UUUSSSSSSSCLLHNPDRQ");
            case Section::historyMenu: return menuKey("SLRQ");
            case Section::replayStart:
            case Section::replayRunning:
            case Section::unNew:
                if (chance(15)) return press(Key::closeRequest());
                return menuKey("FSQ ");
            case Section::replayPaused: return menuKey("HHFSQ ");
            case Section::patternMenu: return menuKey(state.patternCount > 0 ? "RCSSSSLLLDQ" : "RCSLLLDDDDQ");
            case Section::patternEditor:
                if (chance(30)) return press(Key::extendedKey("HPKM"[pick(4)]));
                if (chance(30)) return press("12346789"[pick(8)]);
                if (chance(5)) return press(keyEscape);
                return menuKey("LFPCDLFPPPLF");
            case Section::exitConfirm:
                if (chance(3)) return press('y');
                if (chance(2)) return press(Key::closeRequest());
                return press(chance(50) ? Key::character('n') : anyKey());
            case Section::errorScreen:
                if (chance(40)) return press(chance(50) ? '1' : '2');
                if (chance(3)) return press('3');
                return press(anyKey());
            case Section::rerunReset:
            case Section::newField:
            case Section::end: return press(anyKey());
        }
    }
};

bool SoakPlatform::keyWaiting() { return soak_.keyWaiting(); }
Key SoakPlatform::readKey() { return soak_.next(); }

TEST(SoakTest, LongRandomDialogueKeepsEveryInvariant) {
    const std::uint64_t seed = std::uint64_t(environmentNumber("VIRN_SOAK_SEED", long(std::random_device{}() & 0x7fffffff)));
    const long inputs = environmentNumber("VIRN_SOAK_INPUTS", defaultInputs);
    std::printf("soak: seed %llu, %ld inputs (repeat with VIRN_SOAK_SEED=%llu)\n", (unsigned long long)seed, inputs,
                (unsigned long long)seed);
    std::fflush(stdout);

    char templ[] = "/tmp/virn-soak-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(templ);
    fs::create_directory("dir");
    std::ofstream("junk", std::ios::binary) << "VIRN HIST V1\r\n 800\r\n\x01\x02garbage\r\n";
    {
        // A full log (2000 short runs) and a full pattern (1000 points), to load and go beyond.
        std::ofstream full("full.vrn", std::ios::binary);
        full << "VIRN HIST V1\r\n 800\r\n 600\r\n 19\r\n " << maxHistoryEntries << "\r\n";
        for (int k = 1; k <= maxHistoryEntries; ++k)
            full << "LR\r\n 1 \r\n 0 \r\n " << 1 + k % 3 << " \r\n " << 100 + k % 500 << " \r\n 300 \r\n 0 \r\n";
        std::ofstream big("big.ptn", std::ios::binary);
        big << "VIRN PATTERN V1\r\n " << maxPatternEntries << "\r\n";
        for (int k = 1; k <= maxPatternEntries; ++k) big << "P " << 10 + k % 700 << " " << 40 + k / 4 << " " << k % 16 << "\r\n";
    }

    auto soak = std::make_unique<Soak>(seed, inputs);
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        long last = -1;
        auto since = std::chrono::steady_clock::now();
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            long now = soak->progress;
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(60)) {
                std::fprintf(stderr, "soak: no input asked for in 60 s in section %s (seed %llu): a hang\n",
                             sectionName(soak->current), (unsigned long long)seed);
                std::abort();
            }
        }
    });

    std::string escaped;
    const auto started = std::chrono::steady_clock::now();
    try {
        soak->run();
    } catch (const std::exception& e) {
        escaped = e.what();
    } catch (const Failure& f) {
        escaped = "failure " + std::to_string(f.code) + " at " + std::to_string(f.location);
    } catch (...) {
        escaped = "an exception of unknown type";
    }
    finished = true;
    watchdog.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    fs::current_path(previous);
    fs::remove_all(templ);
    Platform::pendingSignal = 0;

    std::ostringstream report;
    report << "soak: " << soak->inputs << " inputs and " << soak->idlePolls << " empty polls in " << seconds
           << " s; " << soak->programEnds << " program ends, " << soak->startUpFailures << " failed start-ups, " << soak->signalsSent << " signals, "
           << soak->modesRefused << " refused screen modes; at most " << soak->mostHistory << " history entries and "
           << soak->mostPattern << " pattern entries; " << soak->historiesReadBack
           << " saved histories, " << soak->patternsReadBack << " saved patterns and " << soak->rescuesReadBack
           << " rescue files read back\nsoak: sections entered:";
    for (int i = 0; i <= int(Section::end); ++i) {
        Section section = Section(i);
        report << " " << sectionName(section) << "=" << soak->entered[section];
    }
    std::printf("%s\n", report.str().c_str());

    EXPECT_EQ(escaped, "") << "seed " << seed;
    EXPECT_EQ(soak->violation, "") << "seed " << seed;
    EXPECT_GE(soak->inputs, inputs);
    for (int i = 0; i < int(Section::end); ++i)
        EXPECT_GT(soak->entered[Section(i)], 0) << sectionName(Section(i)) << " never reached, seed " << seed;
}

}  // namespace
}  // namespace virn
