// Pictures that carry their history: a rendered picture loads as the history it was made from,
// pictures without a sound history chunk give the load's messages, and the program started on a
// file does what the history menu's load does.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogue/sections.h"
#include "formats/history_file.h"
#include "formats/history_picture.h"
#include "dialogue/sections.h"
#include "platform/png_writer.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using testing::Session;

// Two runs in mode 18 over a start pattern, with the cleanser on, written with blanks the writer
// does not keep: the saved bytes differ from the file's.
const char* twoRuns =
    "VIRN HIST V1C\r\n 700 \r\n 640\r\n 480\r\n 18\r\n"
    "VIRN PATTERN V1\r\n 1\r\nF 100 100 140 130 3\r\n"
    " 2\r\n"
    "RL\r\n 2 \r\n 0 \r\n 3000 \r\n 320 250 \r\n 250 \r\n 0 \r\n 110 \r\n 110 \r\n 1 \r\n"
    "LLRR\r\n 1 \r\n 4 \r\n 2500 \r\n 200 \r\n 300 \r\n 2 \r\n";

int runRenderer(const std::string& arguments) {
    const auto renderer = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "virn-render";
    return std::system((renderer.string() + " " + arguments + " 2>/dev/null").c_str());
}

class HistoryPictureTest : public ::testing::Test, protected testing::TempFolder {
protected:
    // Loads `name` through the history menu's dialogue and replays it as the program does.
    static Section loadAndReplay(Session& s, const std::string& file) {
        s.platform.type(file);
        Section next = runSection(s.ctx, Section::historyLoad);
        if (next != Section::replayStart) return next;
        s.platform.waitPolls(1000000);
        return runSection(s.ctx, Section::replayStart);
    }
};

TEST_F(HistoryPictureTest, RenderedPictureLoadsAsTheHistoryItCarries) {
    writeFile("runs.vrn", twoRuns);
    ASSERT_EQ(runRenderer(path("runs.vrn") + " -o " + path("out.png")), 0);
    Session fromFile, fromPicture;
    ASSERT_EQ(loadAndReplay(fromFile, path("runs.vrn")), Section::historyMenu);
    ASSERT_EQ(loadAndReplay(fromPicture, path("out.png")), Section::historyMenu);

    const std::string saved = historyFileBytes(fromFile.state);
    EXPECT_EQ(historyFileBytes(fromPicture.state), saved);
    std::string carried;
    ASSERT_TRUE(readPngText(readFile("out.png"), historyChunkKeyword, carried));
    EXPECT_EQ(carried, saved);
    std::string software;
    ASSERT_TRUE(readPngText(readFile("out.png"), "Software", software));
    EXPECT_EQ(software.rfind("VIRN ", 0), 0u) << software;

    const std::size_t size = std::size_t(fromFile.screen.width()) * std::size_t(fromFile.screen.height());
    ASSERT_EQ(fromPicture.screen.width(), 640);
    EXPECT_TRUE(std::equal(fromFile.screen.pixels(), fromFile.screen.pixels() + size, fromPicture.screen.pixels()));
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::string error;
    ASSERT_TRUE(readIndexedPng(path("out.png"), width, height, pixels, error)) << error;
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), fromPicture.screen.pixels()));

    // virn-render takes the picture as its input and makes the same picture again.
    ASSERT_EQ(runRenderer(path("out.png") + " -o " + path("again.png")), 0);
    EXPECT_EQ(readFile("again.png"), readFile("out.png"));
}

// The first zTXt chunk's data, for damaging it.
std::size_t zTxtData(const std::string& png, std::size_t& length) {
    const std::size_t type = png.find("zTXt");
    length = std::size_t((unsigned char)png[type - 4]) << 24 | std::size_t((unsigned char)png[type - 3]) << 16 |
             std::size_t((unsigned char)png[type - 2]) << 8 | std::size_t((unsigned char)png[type - 1]);
    return type + 4;
}

void fixCrc(std::string& png, std::size_t data, std::size_t length) {
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + data - 4), uInt(length + 4));
    for (int i = 0; i < 4; ++i) png[data + length + std::size_t(i)] = char(crc >> (24 - 8 * i));
}

TEST_F(HistoryPictureTest, PicturesWithoutASoundHistoryGiveTheLoadsMessages) {
    Screen screen;
    screen.setSize(64, 48);
    std::string error;
    ASSERT_TRUE(writeIndexedPng(screen, path("plain.png"), error));
    ASSERT_TRUE(writeIndexedPng(screen, path("mode20.png"), error,
                                {PngText{historyChunkKeyword, "VIRN HIST V1\r\n 1\r\n 1\r\n 20\r\n", true}}));
    ASSERT_TRUE(writeIndexedPng(screen, path("good.png"), error,
                                {PngText{historyChunkKeyword, "VIRN HIST V1\r\n 1\r\n 1\r\n 18\r\n 0\r\n", true}}));
    const std::string good = readFile("good.png");
    std::size_t length = 0;
    const std::size_t data = zTxtData(good, length);
    std::string badCrc = good, badStream = good;
    badCrc[data + length - 3] ^= 0x55;
    badStream[data + length - 3] ^= 0x55;
    fixCrc(badStream, data, length);
    writeFile("bad-crc.png", badCrc);
    writeFile("bad-stream.png", badStream);
    writeFile("cut.png", good.substr(0, data + length / 2));

    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"plain.png", badHistoryFile},      {"bad-crc.png", badHistoryFile},  {"bad-stream.png", badHistoryFile},
        {"cut.png", badHistoryFile},        {"mode20.png", invalidScreenMode},
        {"good.png", invalidHistoryNumber},  // the undamaged chunk is read: its history's own fault
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Session s;
        s.state.historyCount = 2;
        s.platform.type(path(c.file));
        EXPECT_EQ(runSection(s.ctx, Section::historyLoad), Section::newField);
        EXPECT_EQ(s.text(1, 14), c.message);
        EXPECT_EQ(s.state.historyCount, 0);
    }
}

// The largest history (every entry with every ant, the widest numbers) is far more text than
// libpng takes from a chunk by default; it must still come back whole.
TEST_F(HistoryPictureTest, LargestHistoryComesBackWhole) {
    std::string text = "VIRN HIST V1\r\n 800\r\n 600\r\n 19\r\n " + std::to_string(maxHistoryEntries) + "\r\n";
    for (int k = 1; k <= maxHistoryEntries; ++k) {
        text += "LLRRLLRRLLRRLLRR\r\n 200 \r\n 15 \r\n 9223372036854774784 \r\n";
        for (int i = 0; i < maxAnts; ++i) text += "-2147483648 \r\n 2147483647 \r\n 3 \r\n";
    }
    auto written = std::make_unique<ProgramState>(), read = std::make_unique<ProgramState>();
    initialiseProgramState(*written);
    initialiseProgramState(*read);
    ASSERT_EQ(readHistoryFile(*written, text), nullptr);
    Screen screen;
    screen.setSize(8, 8);
    std::string png, error;
    ASSERT_TRUE(encodeIndexedPng(screen, pictureTexts(*written), png, error)) << error;
    EXPECT_EQ(readHistoryOrPicture(*read, png), nullptr);
    EXPECT_EQ(read->historyCount, maxHistoryEntries);
    EXPECT_EQ(historyFileBytes(*read), historyFileBytes(*written));
}

// A picture taken before the first run, or of a history too large for a picture, carries no
// history chunk (with a warning for the second) and opens with a message that says so.
TEST_F(HistoryPictureTest, PictureWithoutItsHistorySaysSoWhenOpened) {
    auto empty = std::make_unique<ProgramState>(), large = std::make_unique<ProgramState>();
    initialiseProgramState(*empty);
    initialiseProgramState(*large);
    ASSERT_EQ(readHistoryFile(*large, twoRuns), nullptr);
    large->startPattern.patternEntries[1].assign(maxPictureHistoryBytes, '7');
    Screen screen;
    screen.setSize(8, 8);
    for (ProgramState* state : {empty.get(), large.get()}) {
        SCOPED_TRACE(state == empty.get() ? "before any run" : "too large");
        std::string warning, png, error;
        const std::vector<PngText> texts = pictureTexts(*state, &warning);
        for (const PngText& text : texts) EXPECT_NE(text.keyword, historyChunkKeyword);
        EXPECT_EQ(warning.empty(), state == empty.get()) << warning;
        ASSERT_TRUE(encodeIndexedPng(screen, texts, png, error)) << error;
        writeFile("no-history.png", png);
        Session s;
        s.platform.type(path("no-history.png"));
        EXPECT_EQ(runSection(s.ctx, Section::historyLoad), Section::newField);
        EXPECT_EQ(s.text(1, 14), noHistoryInPicture);
    }
}

// The program started on a file: the load's outcome, and the intro after a load that failed.
TEST_F(HistoryPictureTest, StartingOnAFileLoadsItOrShowsWhyNot) {
    writeFile("runs.vrn", twoRuns);
    writeFile("bad.vrn", "VIRN HIST V1\r\n 1\r\n 1\r\n 20\r\n");
    std::filesystem::create_directory(path("folder"));
    ASSERT_EQ(runRenderer(path("runs.vrn") + " -o " + path("runs.png")), 0);
    const struct {
        const char* file;
        Section next;
        const char* message;  // on row 1 from column 14 after a failed start
        int mode;
    } cases[] = {
        {"runs.vrn", Section::replayStart, nullptr, 18},
        {"runs.png", Section::replayStart, nullptr, 18},
        {"bad.vrn", Section::intro, invalidScreenMode, 19},
        {"none.vrn", Section::intro, "Can't open the file: No such file or directory", 19},
        {"folder", Section::intro, "Can't open the file: Is a directory", 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Session s;
        EXPECT_EQ(historyStartSection(s.ctx, path(c.file)), c.next);
        EXPECT_EQ(s.state.appliedScreenMode, c.mode);
        if (c.message) {
            EXPECT_EQ(s.text(1, 14), c.message);
        }
        if (c.next == Section::replayStart) {
            EXPECT_EQ(s.state.historyCount, 2);
            EXPECT_EQ(s.state.fastReplay, 1);
        }
    }
}

}  // namespace
}  // namespace virn
