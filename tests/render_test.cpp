// virn-render: the picture it writes equals the program's after loading the same file, its
// thumbnails are that arena fitted to the size asked, and it fails cleanly on a bad file, an
// unwritable picture or a thumbnail that would take too long.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogue/sections.h"
#include "engine/arena_pictures.h"
#include "formats/history_file.h"
#include "platform/png_writer.h"
#include "tests/support/programs.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using testing::Session;

std::string renderer() { return testing::builtProgram("virn-render"); }

struct Outcome {
    int status;
    std::string output;  // standard output and standard error together
};

Outcome runRenderer(const std::string& arguments) {
    Outcome out{-1, {}};
    out.status = testing::runShell(renderer() + " " + arguments + " 2>&1", out.output);
    return out;
}

class RenderTest : public ::testing::Test, protected testing::TempFolder {};

// Three runs in mode 18 over a start pattern, with the cleanser on.
const char* threeRuns =
    "VIRN HIST V1C\r\n 900 \r\n 640\r\n 480\r\n 18\r\n"
    "VIRN PATTERN V1\r\n 2\r\nF 100 100 140 130 3\r\nL 300 60 320 400 9\r\n"
    " 3\r\n"
    "RL\r\n 2 \r\n 0 \r\n 3000 \r\n 320 250 \r\n 250 \r\n 0 \r\n 110 \r\n 110 \r\n 1 \r\n"
    "LLRR:RLR\r\n 3 \r\n 4 \r\n 2500 \r\n 200 \r\n 300 \r\n 2 \r\n 500 \r\n 200 \r\n 3 \r\n 310 \r\n 200 \r\n 1 \r\n"
    "FRL\r\n 1 \r\n 15 \r\n 777 \r\n 400 \r\n 400 \r\n 0 \r\n";

TEST_F(RenderTest, PictureEqualsTheProgramsAfterTheLoad) {
    writeFile("runs.vrn", threeRuns);
    Outcome out = runRenderer(path("runs.vrn") + " -o " + path("out.png"));
    ASSERT_EQ(out.status, 0) << out.output;

    Session s;
    s.platform.type(path("runs.vrn"));
    ASSERT_EQ(runSection(s.ctx, Section::historyLoad), Section::replayStart);
    s.platform.waitPolls(1000000);
    ASSERT_EQ(runSection(s.ctx, Section::replayStart), Section::historyMenu);

    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::string error;
    ASSERT_TRUE(readIndexedPng(path("out.png"), width, height, pixels, error)) << error;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    ASSERT_EQ(pixels.size(), std::size_t(640 * 480));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), s.screen.pixels()));
    int trail = 0;  // the runs left trails: the picture is more than a border
    for (int y = 36; y < 474; ++y)
        for (int x = 6; x < 634; ++x) trail += s.screen.pixel(x, y) != 0;
    EXPECT_GT(trail, 100);
}

// Each failure says what is wrong in one line with the file's name escaped (no escape sequence
// reaches the terminal), a file that cannot be read with the system's reason, and a start pattern
// as what it is.
TEST_F(RenderTest, FailuresReportAndLeaveNoPicture) {
    writeFile("bad.vrn", "VIRN HIST V1\r\n 640\r\n 480\r\n 20\r\n");
    writeFile("good.vrn", threeRuns);
    writeFile("start.ptn", "VIRN PATTERN V1\r\n 1\r\nP 100 100 3\r\n");
    writeFile("field.rle", "x = 2, y = 1\nAB!\n");
    std::filesystem::create_directory(path("folder.vrn"));
    const struct {
        const char* name;
        std::string arguments;
        int status;
        std::string said;
    } cases[] = {
        {"bad file", path("bad.vrn") + " -o " + path("out.png"), 1, "Invalid screen mode"},
        {"missing file", path("none.vrn") + " -o " + path("out.png"), 1, "none.vrn: cannot be read: No such file or directory"},
        {"a folder", path("folder.vrn") + " -o " + path("out.png"), 1, "cannot be read: Is a directory"},
        {"a start pattern", path("start.ptn") + " -o " + path("out.png"), 1, "start.ptn: a start pattern, not a history"},
        {"an RLE field", path("field.rle") + " -o " + path("out.png"), 1, "field.rle: an RLE field, not a history"},
        {"escaped names", "\"" + dir + "/$(printf '\\033')[31mnone.vrn\" -o " + path("out.png"), 1,
         "/\\x1B[31mnone.vrn: cannot"},
        {"escaped picture", path("good.vrn") + " -o \"" + dir + "/no/$(printf '\\033')[31mout.png\"", 1,
         "no/\\x1B[31mout.png"},
        {"unwritable picture", path("good.vrn") + " -o " + path("no/such/out.png"), 1, "out.png"},
        {"no output named", path("good.vrn"), 2, "Usage: virn-render FILE.vrn -o OUT.png"},
        {"help", "--help", 0, "Usage: virn-render FILE.vrn -o OUT.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out = runRenderer(c.arguments);
        EXPECT_EQ(out.status, c.status);
        EXPECT_NE(out.output.find(c.said), std::string::npos) << out.output;
        EXPECT_EQ(out.output.find('\x1b'), std::string::npos) << out.output;
        EXPECT_FALSE(std::filesystem::exists(path("out.png")));
    }
    // Nothing but the input files is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 5);
}

// The arena after the program's own load, fitted as a file manager asks: the longer side the size
// asked, or the arena as it is when it fits already.
TEST_F(RenderTest, ThumbnailsAreTheLoadedArenaFittedToTheSizeAsked) {
    writeFile("runs.vrn", threeRuns);
    Session s;
    s.platform.type(path("runs.vrn"));
    ASSERT_EQ(runSection(s.ctx, Section::historyLoad), Section::replayStart);
    s.platform.waitPolls(1000000);
    ASSERT_EQ(runSection(s.ctx, Section::replayStart), Section::historyMenu);
    const PixelRegion arena = arenaInside(s.state.arena);
    for (int size : {128, 256, 1024}) {
        SCOPED_TRACE(size);
        Outcome out = runRenderer("--size " + std::to_string(size) + " " + path("runs.vrn") + " -o " + path("thumb.png"));
        ASSERT_EQ(out.status, 0) << out.output;
        int width = 0, height = 0;
        std::vector<std::uint8_t> pixels;
        std::string error;
        ASSERT_TRUE(readIndexedPng(path("thumb.png"), width, height, pixels, error)) << error;
        EXPECT_EQ(width, std::min(size, arena.width));
        EXPECT_LE(height, size);
        const ScaledPixels expected = fitArena(s.state, s.screen, size);
        EXPECT_EQ(height, expected.height);
        EXPECT_EQ(pixels, expected.pixels);
    }
}

// A thumbnail's history is refused before its replay when its replay is more work than 500
// million ant-steps, the cleanser's passes over the arena counted in, and no picture is written.
TEST_F(RenderTest, AThumbnailOfTooLongAReplayIsRefusedWithItsOwnStatus) {
    const std::string run = "LR\r\n 1 \r\n 13 \r\n 250000001 \r\n 400 \r\n 300 \r\n 0 \r\n";
    writeFile("long.vrn", "VIRN HIST V1\r\n 800\r\n 600\r\n 19\r\n 2\r\n" + run + run);
    // A few bytes that ask for a pass over the 439,704 cells of the arena at each of 20,000 iterations.
    writeFile("cleansed.vrn", "VIRN HIST V1C\r\n 1 \r\n 800\r\n 600\r\n 19\r\n 1\r\nLR\r\n 1 \r\n 0 \r\n 20000 \r\n"
                              " 400 \r\n 300 \r\n 0 \r\n");
    for (const auto& [file, work] : {std::pair{"long.vrn", "500000002"}, std::pair{"cleansed.vrn", "2198540000"}}) {
        Outcome out = runRenderer("--size 128 " + path(file) + " -o " + path("thumb.png"));
        EXPECT_EQ(out.status, 3) << file;
        EXPECT_NE(out.output.find(std::string("its replay is the work of ") + work +
                                  " ant-steps (the cleanser's passes counted in), more than the 500000000 a thumbnail"),
                  std::string::npos) << out.output;
        EXPECT_FALSE(std::filesystem::exists(path("thumb.png")));
    }
    // A thumbnail goes to a file of its own, without an animation, and has a size.
    EXPECT_EQ(runRenderer("--size 128 " + path("long.vrn") + " -o -").status, 2);
    EXPECT_EQ(runRenderer("--size 128 " + path("long.vrn") + " --animate " + path("out.gif")).status, 2);
    EXPECT_EQ(runRenderer("--size 0 " + path("long.vrn") + " -o " + path("thumb.png")).status, 2);
}

// One run of 9 x 10^18 iterations: the renderer says what it is asked for and how long that would
// take, and Ctrl+C stops it with no picture, whether it makes a picture or an animation too.
TEST_F(RenderTest, AnEndlessHistoryIsAnnouncedAndCtrlCStopsIt) {
    writeFile("huge.vrn", "VIRN HIST V1\r\n 800\r\n 600\r\n 19\r\n 1\r\nLR\r\n 1 \r\n 0 \r\n 9000000000000000000 \r\n"
                          " 400 \r\n 300 \r\n 0 \r\n");
    const std::string said = path("said.txt");
    const std::string input = path("huge.vrn"), picture = path("out.png"), animation = path("out.gif");
    const std::vector<std::vector<std::string>> commands = {
        {renderer(), input, "-o", picture},
        {renderer(), input, "--animate", animation, "-o", picture},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[2]);
        const auto estimated = [&](pid_t) { return readFile("said.txt").find("at the speed measured") != std::string::npos; };
        const int status = testing::exitAfterCtrlC(command, said, estimated);
        const std::string text = readFile("said.txt");
        EXPECT_NE(text.find("asks for 9000000000000000000 ant-steps"), std::string::npos) << text;
        EXPECT_NE(text.find("years at the speed measured"), std::string::npos) << text;
        EXPECT_NE(text.find("interrupted; no picture was written"), std::string::npos) << text;
        EXPECT_EQ(status, 130);
        EXPECT_FALSE(std::filesystem::exists(picture));
        EXPECT_FALSE(std::filesystem::exists(animation));
        // Nor a half-written file of either: only the input and what the renderer said.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
    }
}

// A command line that cannot be carried out says what is wrong with it in one line.
TEST_F(RenderTest, AWrongCommandLineSaysWhatIsWrong) {
    writeFile("runs.vrn", threeRuns);
    const std::string input = path("runs.vrn");
    struct Case {
        std::string arguments, message;
    } cases[] = {
        {input, "-o OUT.png (or --animate OUT.gif, or --rle OUT.rle) is missing"},
        {"-o " + path("out.png"), "the history file FILE.vrn is missing"},
        {input + " --animate " + path("a.gif") + " --fps nan", "--fps: a number from 1 to 50"},
        {input + " --animate - -o -", "only one of -o, --animate and --rle can be -"},
        {input + " --rle - -o -", "only one of -o, --animate and --rle can be -"},
        {input + " -o " + path("a.png") + " --zoom 8", "--zoom needs --animate OUT.gif"},
    };
    for (const Case& c : cases) {
        Outcome out = runRenderer(c.arguments);
        EXPECT_EQ(out.status, 2) << c.arguments;
        EXPECT_NE(out.output.find("virn-render: " + c.message), std::string::npos) << out.output;
        EXPECT_LT(out.output.size(), 400u) << out.output;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir) || std::distance(std::filesystem::directory_iterator(dir), {}) == 1);
}

// "-" for the animation is standard output, as it is for the picture; no file of that name.
TEST_F(RenderTest, AnAnimationToDashGoesToStandardOutput) {
    writeFile("runs.vrn", threeRuns);
    const int status = std::system((renderer() + " " + path("runs.vrn") + " --animate - --frames 3 > " +
                                    path("out.gif") + " 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile("out.gif").rfind("GIF89a", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists("-"));
    EXPECT_FALSE(std::filesystem::exists(path("-")));
}

// A file beyond the reader's limit is refused at once, from its size: a sparse file of 513 MB.
TEST_F(RenderTest, AFileBeyondTheReadersLimitIsRefusedFromItsSize) {
    writeFile("big.vrn", "VIRN HIST V1\r\n");
    ASSERT_EQ(::truncate(path("big.vrn").c_str(), off_t(513) << 20), 0);
    Outcome out = runRenderer(path("big.vrn") + " -o " + path("out.png"));
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.output.find("cannot be read: too large (more than the 512 MB that is read)"), std::string::npos)
        << out.output;
    EXPECT_FALSE(std::filesystem::exists(path("out.png")));
}

}  // namespace
}  // namespace virn
