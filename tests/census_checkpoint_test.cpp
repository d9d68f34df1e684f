// virn-census --checkpoint as a batch job meets it: a run stopped by SIGTERM, or killed while it
// writes its checkpoint, goes on from the checkpoint and writes the bytes of an unbroken run; a
// checkpoint of another census or version, and a damaged one, are refused and left as they are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using Outcome = testing::ProgramOutcome;
namespace fs = std::filesystem;

// Rules that keep two workers busy for a second or two: chaos over many pages, a trap of period
// 880936 and a highway.
const std::string rules = "LRRRRRLLR LLRR RL LRBBBBBBBBBBBB --moves 2e8 -j 2";

class CensusCheckpoint : public ::testing::Test, protected testing::TempFolder {
protected:
    CensusCheckpoint() {
        fs::create_directory(path("cp"));
        fs::create_directory(path("out"));
    }
    std::string checkpoint() const { return path("cp/run.ckpt"); }
    Outcome census(const std::string& arguments) {
        return testing::runCapturing(testing::builtProgram("virn-census") + " " + arguments, path("stderr"));
    }
    // The program started with these arguments, its standard error into the file "err".
    pid_t start(const std::string& arguments) {
        std::vector<std::string> words{testing::builtProgram("virn-census")};
        std::istringstream split(arguments);
        for (std::string word; split >> word;) words.push_back(word);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }
    static int endOf(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    // True once `seen` holds, polled for up to 30 seconds.
    template <typename Condition>
    static bool within(Condition seen) {
        for (int i = 0; i < 30'000; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(1)))
            if (seen()) return true;
        return false;
    }
    // The process has a file open in the checkpoint's folder: the next checkpoint being written.
    // (Polled until it is seen, so the run must not end first: it has a second of work left.)
    bool writingCheckpoint(pid_t pid) const {
        std::error_code error;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (target.rfind(path("cp/"), 0) == 0) return true;
        }
        return false;
    }
    // A checkpoint written by a run that SIGTERM stopped.
    void stoppedRun() {
        const pid_t pid = start(rules + " -o " + path("out/part.csv") + " --checkpoint " + checkpoint() +
                                " --checkpoint-every 0.2");
        ASSERT_TRUE(within([&] { return fs::exists(checkpoint()); }));
        kill(pid, SIGTERM);
        ASSERT_EQ(endOf(pid), 130);
        EXPECT_NE(readFile("err").find("the run so far is in " + checkpoint()), std::string::npos) << readFile("err");
        EXPECT_FALSE(fs::exists(path("out/part.csv")));
    }
};

TEST_F(CensusCheckpoint, AStoppedOrKilledRunGoesOnToTheBytesOfAnUnbrokenOne) {
    ASSERT_EQ(census(rules + " -o " + path("out/whole.csv")).status, 0);
    stoppedRun();
    for (int kill9 = 0; kill9 < 2; ++kill9) {
        SCOPED_TRACE(kill9);
        const pid_t pid = start(rules + " -o " + path("out/part.csv") + " --checkpoint " + checkpoint() +
                                " --checkpoint-every 0.01");
        ASSERT_TRUE(within([&] { return readFile("err").find("going on from") != std::string::npos; }));
        ASSERT_TRUE(within([&] { return writingCheckpoint(pid); }));
        kill(pid, SIGKILL);
        EXPECT_EQ(endOf(pid), -SIGKILL);
    }
    const Outcome resumed = census(rules + " -o " + path("out/part.csv") + " --checkpoint " + checkpoint());
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("going on from " + checkpoint()), std::string::npos) << resumed.err;
    EXPECT_EQ(readFile("out/part.csv"), readFile("out/whole.csv"));
    EXPECT_FALSE(fs::exists(checkpoint()));
}

// A census of random starts parks and saves each start's run: stopped and resumed, it writes the
// unbroken run's rows of distinct ends.
TEST_F(CensusCheckpoint, RandomStartsGoOnFromTheirCheckpoint) {
    const std::string starts = "LRRRRRLLR LLRR {{{1,2,1},{0,8,0}},{{1,1,0},{1,1,1}}} --starts 3 --seed 9 --moves 4e7 -j 2";
    ASSERT_EQ(census(starts + " -o " + path("out/whole.csv")).status, 0);
    const pid_t pid = start(starts + " -o " + path("out/part.csv") + " --checkpoint " + checkpoint() +
                            " --checkpoint-every 0.05");
    ASSERT_TRUE(within([&] { return fs::exists(checkpoint()); }));
    kill(pid, SIGTERM);
    ASSERT_EQ(endOf(pid), 130);
    const Outcome resumed = census(starts + " -o " + path("out/part.csv") + " --checkpoint " + checkpoint());
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("going on from " + checkpoint()), std::string::npos) << resumed.err;
    EXPECT_EQ(readFile("out/part.csv"), readFile("out/whole.csv"));
    EXPECT_FALSE(fs::exists(checkpoint()));
}

// The file with its last line, the CRC-32 of everything before it, made right for new contents.
std::string withCrc(const std::string& bytes) {
    const std::string body = bytes.substr(0, bytes.size() - 15);
    char line[32];
    std::snprintf(line, sizeof line, "crc32 %08lx\n",
                  crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    return body + line;
}

TEST_F(CensusCheckpoint, RefusesTheCheckpointOfAnotherCensusOrVersionAndADamagedOne) {
    stoppedRun();
    const std::string saved = readFile("cp/run.ckpt");
    ASSERT_GT(saved.size(), 1000u);
    const std::size_t state = saved.find("\ncensus ");
    ASSERT_NE(state, std::string::npos);
    const std::size_t stateStart = saved.find('\n', state + 1) + 1;
    std::string otherVersion = saved, badState = saved, flipped = saved;
    otherVersion.replace(otherVersion.find("version ") + 8, 1, "0");
    badState[stateStart] = char(badState[stateStart] ^ 0x40);
    flipped[saved.size() / 2] = char(flipped[saved.size() / 2] ^ 1);
    struct Case {
        const char* what;
        std::string bytes, arguments, message;
    };
    const Case cases[] = {
        {"other moves", saved, "LRRRRRLLR LLRR RL LRBBBBBBBBBBBB --moves 3e8 -j 2", "a checkpoint of another census"},
        {"other rules", saved, "LRRRRRLLR LLRR RL --moves 2e8 -j 2", "a checkpoint of another census"},
        {"other memory", saved, rules + " --memory 1G", "a checkpoint of another census"},
        {"random starts", saved, rules + " --starts 2 --seed 1", "a checkpoint of another census"},
        {"another version", withCrc(otherVersion), rules, "a checkpoint of another version of virn-census"},
        {"a byte changed", flipped, rules, "a damaged checkpoint"},
        {"cut short", saved.substr(0, saved.size() / 2), rules, "a damaged checkpoint"},
        {"a wrong state under a right CRC", withCrc(badState), rules, "a damaged checkpoint"},
        {"no checkpoint", "rule,class\nRL,highway\n", rules, "not a checkpoint of virn-census"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("cp/other.ckpt", c.bytes);
        const Outcome refused = census(c.arguments + " --checkpoint " + path("cp/other.ckpt") + " -o " + path("out/no.csv"));
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(path("cp/other.ckpt") + ": " + c.message), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(path("out/no.csv")));
        EXPECT_EQ(readFile("cp/other.ckpt"), c.bytes);
    }
}

}  // namespace
}  // namespace virn
