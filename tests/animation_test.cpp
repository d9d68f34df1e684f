// Animations of a replay: frames taken where the ant-steps say, decoded by giflib to the pictures of
// the replay stopped there, the last one the still picture; each frame encodes only what changed.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/history_log.h"
#include "formats/history_file.h"
#include "formats/replay_animation.h"
#include "platform/file_ops.h"
#include "platform/gif_writer.h"
#include "platform/png_writer.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using Frames = std::vector<std::vector<std::uint8_t>>;

// Two runs in mode 18: one ant for 300 iterations, then three ants for 100, so that frames evenly
// spaced in ant-steps come three times as often in iterations during the first run.
const char* twoRuns =
    "VIRN HIST V1\r\n 640\r\n 480\r\n 18\r\n 2\r\n"
    "LR\r\n 1 \r\n 0 \r\n 300 \r\n 320 \r\n 250 \r\n 0 \r\n"
    "LLRR:RL\r\n 3 \r\n 2 \r\n 100 \r\n 200 \r\n 200 \r\n 1 \r\n 400 \r\n 300 \r\n 2 \r\n 330 \r\n 250 \r\n 3 \r\n";

class AnimationTest : public ::testing::Test, protected testing::TempFolder {
protected:
    // A session in mode 18 with the two runs loaded.
    std::unique_ptr<testing::Session> loaded() {
        auto s = std::make_unique<testing::Session>(18);
        EXPECT_EQ(readHistoryFile(s->state, twoRuns), nullptr);
        s->state.fastReplay = 1;
        return s;
    }
    // The screen after replaying the log cut at `entry` after `iterations` of it.
    std::vector<std::uint8_t> pictureAt(int entry, std::int64_t iterations) {
        auto s = loaded();
        truncateHistory(s->state, entry, iterations);
        replayWholeHistory(s->state, s->screen, s->platform);
        return {s->screen.pixels(), s->screen.pixels() + 640 * 480};
    }
};

TEST_F(AnimationTest, FramesAreTheReplayAtEvenlySpacedAntStepsAndEndOnTheStill) {
    auto s = loaded();
    // 600 ant-steps in 6 frames: every 100, the second run's three ants making 100 in 34 iterations.
    EXPECT_EQ(frameIterations(s->state, 6), (std::vector<std::int64_t>{100, 200, 300, 334, 367}));
    std::string error;
    ASSERT_TRUE(animateWholeHistory(s->state, s->screen, s->platform, AnimationSettings{6, 20, 1}, path("a.gif"), error)) << error;
    const std::vector<std::uint8_t> still(s->screen.pixels(), s->screen.pixels() + 640 * 480);
    EXPECT_EQ(still, pictureAt(2, 100));  // the screen is left as the whole replay leaves it

    int width = 0, height = 0;
    Frames frames;
    std::vector<int> delays;
    ASSERT_TRUE(readGifFrames(readFile("a.gif"), width, height, frames, delays, error)) << error;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    ASSERT_EQ(frames.size(), 6u);
    const struct { int entry; std::int64_t iterations; } at[] = {{1, 100}, {1, 200}, {1, 300}, {2, 34}, {2, 67}, {2, 100}};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_TRUE(frames[k] == pictureAt(at[k].entry, at[k].iterations)) << "frame " << k + 1;
    EXPECT_EQ(delays, std::vector<int>(6, 5));  // 20 frames a second
}

TEST_F(AnimationTest, FrameTimesCoverEveryCaseOfTheLog) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::int64_t>> entries;  // ants, iterations
        int frames;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {"one frame is the still alone", {{1, 1000}}, 1, {}},
        {"more frames than iterations repeat pictures", {{1, 3}}, 6, {1, 1, 2, 2, 3}},
        {"an empty run in the middle is passed over", {{2, 10}, {5, 0}, {2, 10}}, 4, {5, 10, 15}},
        {"a log of no iterations gives the start again and again", {{1, 0}}, 3, {0, 0}},
        {"runs far past the 32-bit counter", {{200, 4000000000}}, 2, {2000000000}},
        {"iterations that sum past 64 bits stay at the largest count, as the replay's do",
         {{1, 9000000000000000000}, {1, 9000000000000000000}}, 4,
         {4500000000000000000, 9000000000000000000, INT64_MAX}},
    };
    for (const Case& c : cases) {
        testing::Session s;
        s.state.historyCount = int(c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            s.state.historyLog.entries[i + 1].antCount = c.entries[i].first;
            s.state.historyLog.entries[i + 1].iterations = c.entries[i].second;
        }
        EXPECT_EQ(frameIterations(s.state, c.frames), c.expected) << c.what;
    }
}

// The image descriptors of a GIF as giflib reads them: left, top, width, height.
std::vector<std::vector<int>> rectangles(const std::string& bytes) {
    struct Reader { const std::string* bytes; std::size_t at; } reader{&bytes, 0};
    auto read = [](GifFileType* gif, GifByteType* data, int length) {
        auto* r = static_cast<Reader*>(gif->UserData);
        const std::size_t n = std::min(std::size_t(length), r->bytes->size() - r->at);
        std::memcpy(data, r->bytes->data() + r->at, n);
        r->at += n;
        return int(n);
    };
    int code = 0;
    GifFileType* gif = DGifOpen(&reader, read, &code);
    std::vector<std::vector<int>> out;
    if (!gif || DGifSlurp(gif) != GIF_OK) return out;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
        out.push_back({d.Left, d.Top, d.Width, d.Height});
    }
    DGifCloseFile(gif, nullptr);
    return out;
}

TEST_F(AnimationTest, EachFrameEncodesOnlyTheChangedRectangleEnlargedByTheScale) {
    std::vector<std::uint8_t> frame(16 * 8, 0);
    GifAnimation animation;
    std::string error;
    ASSERT_TRUE(animation.open(path("s.gif"), 16, 8, 2, 10, error)) << error;
    animation.addFrame(frame.data());
    frame[7 * 16 + 5] = 3;
    animation.addFrame(frame.data());
    animation.addFrame(frame.data());  // unchanged: one pixel must still be encoded
    frame[1 * 16 + 2] = 12, frame[4 * 16 + 9] = 15;
    animation.addFrame(frame.data());
    frame[7 * 16 + 5] = 0, frame[4 * 16 + 9] = 0;  // erased: 0 cannot mark the unchanged pixels now
    animation.addFrame(frame.data());
    ASSERT_TRUE(animation.commit(error)) << error;

    const std::string bytes = readFile("s.gif");
    EXPECT_EQ(rectangles(bytes), (std::vector<std::vector<int>>{{0, 0, 32, 16}, {10, 14, 2, 2}, {0, 0, 2, 2}, {4, 2, 16, 8}, {10, 8, 10, 8}}));
    int width = 0, height = 0;
    Frames frames;
    std::vector<int> delays;
    ASSERT_TRUE(readGifFrames(bytes, width, height, frames, delays, error)) << error;
    ASSERT_EQ(frames.size(), 5u);
    auto at = [&](int k, int x, int y) { return int(frames[std::size_t(k)][std::size_t(y * 32 + x)]); };
    EXPECT_EQ(at(1, 10, 14), 3);
    EXPECT_EQ(at(1, 11, 15), 3);
    EXPECT_EQ(at(1, 12, 14), 0);
    EXPECT_EQ(at(3, 4, 2), 12);
    EXPECT_EQ(at(3, 19, 9), 15);
    EXPECT_EQ(at(3, 10, 14), 3);  // earlier frames stay under later ones
    EXPECT_EQ(at(4, 10, 14), 0);
    EXPECT_EQ(at(4, 19, 9), 0);
    EXPECT_EQ(at(4, 4, 2), 12);
    EXPECT_EQ(delays, std::vector<int>(5, 10));
}

TEST_F(AnimationTest, AFailedSaveLeavesNoFileAndThePreviousOneIntact) {
    GifAnimation animation;
    std::string error;
    EXPECT_FALSE(animation.open(path("no/such/folder/a.gif"), 16, 8, 1, 10, error));
    EXPECT_FALSE(error.empty());

    writeFile("old.gif", "previous");
    auto s = loaded();
    bool written = false;
    {
        const FileOpsGuard faultGoesWithTheScope;
        fileOps().write = [](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; };
        written = animateWholeHistory(s->state, s->screen, s->platform, AnimationSettings{4, 20, 1}, path("old.gif"), error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile("old.gif"), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// The renderer's command line: the animation enlarged, its last frame the still picture.
TEST_F(AnimationTest, RendererWritesTheAnimationBesideTheStill) {
    writeFile("runs.vrn", twoRuns);
    const std::string renderer = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "virn-render").string();
    const std::string command = renderer + " " + path("runs.vrn") + " --animate " + path("a.gif") +
                                " --frames 5 --fps 4 --scale 2 -o " + path("a.png") + " 2>&1";
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
    int width = 0, height = 0;
    Frames frames;
    std::vector<int> delays;
    std::string error;
    ASSERT_TRUE(readGifFrames(readFile("a.gif"), width, height, frames, delays, error)) << error;
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(delays, std::vector<int>(5, 25));
    int stillWidth = 0, stillHeight = 0;
    std::vector<std::uint8_t> still;
    ASSERT_TRUE(readIndexedPng(path("a.png"), stillWidth, stillHeight, still, error)) << error;
    ASSERT_EQ(stillWidth * 2, width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(frames[4][std::size_t(y * width + x)], still[std::size_t(y / 2 * stillWidth + x / 2)]) << x << "," << y;

    for (const char* wrong : {" --frames 0", " --fps 60", " --scale 1.5", " --frames", " --zoom 5", " --zoom 0",
                              " --zoom 4 --follow 0", " --zoom 4 --follow 201", " --follow 2"}) {
        const std::string bad = renderer + " " + path("runs.vrn") + " --animate " + path("b.gif") + wrong + " 2>/dev/null";
        EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2) << wrong;
    }
}

// Following ant N of each run at zoom 8: in every frame whose run has that ant, the ant's block
// is the one at the middle of the area below the text rows, framed as the window frames it; the
// blocks about it are the cells about the ant, and the text rows are the screen's. A run without
// the ant keeps the view of the frame before. The program's --zoom and --follow give the same bytes.
TEST_F(AnimationTest, AFollowedAnimationKeepsTheAntInTheMiddleOfEveryFrame) {
    // Mode 18 at 8x: 80 x 56 cells shown, the followed one's block at window (320, 256).
    const int blockX = 320, blockY = 32 + 28 * 8;
    for (const int follow : {1, 2}) {
        SCOPED_TRACE(follow);
        auto s = loaded();
        std::string error;
        AnimationSettings settings{12, 20, 1};
        settings.zoom = 8;
        settings.follow = follow;
        ASSERT_TRUE(animateWholeHistory(s->state, s->screen, s->platform, settings, path("f.gif"), error)) << error;
        const Ant ant = s->state.antTable.ants[std::size_t(follow)];
        int width = 0, height = 0;
        Frames frames;
        std::vector<int> delays;
        ASSERT_TRUE(readGifFrames(readFile("f.gif"), width, height, frames, delays, error)) << error;
        ASSERT_EQ(frames.size(), 12u);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        auto at = [&](const std::vector<std::uint8_t>& frame, int x, int y) { return int(frame[std::size_t(y * 640 + x)]); };
        // Frames 1 to 9 fall in the first run, of one ant: the second ant is followed only after.
        for (std::size_t k = follow == 1 ? 0 : 9; k < frames.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(at(frames[k], blockX - 1, blockY + 4), gifMarkColour);
            EXPECT_EQ(at(frames[k], blockX + 8, blockY + 4), gifMarkColour);
            EXPECT_EQ(at(frames[k], blockX - 2, blockY + 4), 0);
        }
        const std::vector<std::uint8_t>& last = frames.back();
        for (int dx = -30; dx <= 30; ++dx) {
            if (dx >= -1 && dx <= 1) continue;  // the ant's mark and its frame
            EXPECT_EQ(at(last, blockX + 8 * dx + 3, blockY + 3), s->screen.pixel(ant.x + dx, ant.y)) << dx;
        }
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 640; ++x) ASSERT_EQ(at(last, x, y), s->screen.pixel(x, y));
        if (follow == 2) {  // the first run's frames keep the first view, about the area's middle
            const std::vector<std::uint8_t> first = pictureAt(1, frameIterations(s->state, 12)[0]);
            for (int c = 0; c < 80; ++c)
                EXPECT_EQ(at(frames[0], 8 * c + 3, 32 + 8 * 50 + 3), first[std::size_t((228 + 50) * 640 + 280 + c)]) << c;
        }

        writeFile("runs.vrn", twoRuns);
        const std::string renderer = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "virn-render").string();
        const std::string command = renderer + " " + path("runs.vrn") + " --animate " + path("p.gif") +
                                    " --frames 12 --zoom 8 --follow " + std::to_string(follow) + " 2>/dev/null";
        ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
        EXPECT_TRUE(readFile("p.gif") == readFile("f.gif"));
    }
}

}  // namespace
}  // namespace virn
