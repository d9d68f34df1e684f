// The indexed PNG writer: a screen written and read back keeps every palette index, and a failed
// write leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <zlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/png_writer.h"

namespace fs = std::filesystem;

namespace {

struct PngFolder : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("virn_png_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::size_t fileCount() const {
        return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

TEST_F(PngFolder, RoundTripKeepsEveryIndexIncludingOddWidthAndText) {
    virn::Screen screen;
    screen.setSize(641, 37);  // an odd width exercises the last half-filled byte of each row
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) screen.setPixel(x, y, (x * 7 + y * 3) % 16);
    screen.locate(1, 1);
    screen.print("VIRN");
    screen.setPixel(640, 36, 15);
    std::string path = (folder / "shot.png").string(), error;
    ASSERT_TRUE(virn::writeIndexedPng(screen, path, error)) << error;

    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(virn::readIndexedPng(path, width, height, pixels, error)) << error;
    ASSERT_EQ(width, 641);
    ASSERT_EQ(height, 37);
    EXPECT_EQ(0, std::memcmp(pixels.data(), screen.pixels(), pixels.size()));
    EXPECT_EQ(fileCount(), 1u);  // no temporary file left beside it
}

TEST_F(PngFolder, PaletteIsTheVgaColoursAndHighIndicesKeepTheirLowBits) {
    virn::Screen screen;
    screen.setSize(4, 1);
    screen.pixels()[0] = 17;  // written as 1, as the window shows it
    screen.pixels()[3] = 255;
    std::string path = (folder / "p.png").string(), error;
    ASSERT_TRUE(virn::writeIndexedPng(screen, path, error)) << error;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(virn::readIndexedPng(path, width, height, pixels, error)) << error;
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{1, 0, 0, 15}));

    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    ASSERT_EQ(count, 16);
    for (int i = 0; i < 16; ++i) {
        std::uint32_t rgb = std::uint32_t(palette[i].red) << 16 | std::uint32_t(palette[i].green) << 8 |
                            palette[i].blue;
        EXPECT_EQ(rgb, virn::vgaPalette[i]) << "entry " << i;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
}

TEST_F(PngFolder, MissingFolderFailsWithAMessageAndLeavesNoFile) {
    virn::Screen screen;
    screen.setSize(8, 8);
    std::string error;
    EXPECT_FALSE(virn::writeIndexedPng(screen, (folder / "absent" / "x.png").string(), error));
    EXPECT_NE(error.find("x.png"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder / "absent"));
    EXPECT_EQ(fileCount(), 0u);
}

TEST_F(PngFolder, FailedRenameKeepsTheTargetAndRemovesTheTemporary) {
    // A folder in the target's place: the picture is written, the rename fails, nothing remains.
    fs::create_directories(folder / "taken.png" / "inside");
    virn::Screen screen;
    screen.setSize(8, 8);
    std::string error;
    EXPECT_FALSE(virn::writeIndexedPng(screen, (folder / "taken.png").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(folder / "taken.png" / "inside"));
    EXPECT_EQ(fileCount(), 1u);
}

TEST_F(PngFolder, ReaderRejectsFilesThatAreNotIndexedPictures) {
    std::string error;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::ofstream(folder / "text.png") << "not a picture";
    EXPECT_FALSE(virn::readIndexedPng((folder / "text.png").string(), width, height, pixels, error));
    EXPECT_FALSE(virn::readIndexedPng((folder / "none.png").string(), width, height, pixels, error));

    // A truncated picture: libpng's error path must come back as a plain failure.
    virn::Screen screen;
    screen.setSize(64, 64);
    for (int i = 0; i < 64 * 64; ++i) screen.pixels()[i] = std::uint8_t(i * 31 % 16);
    std::string path = (folder / "cut.png").string();
    ASSERT_TRUE(virn::writeIndexedPng(screen, path, error)) << error;
    fs::resize_file(path, fs::file_size(path) / 2);
    EXPECT_FALSE(virn::readIndexedPng(path, width, height, pixels, error));
    EXPECT_FALSE(error.empty());
}

// The most memory, in kilobytes, a child process used while it ran `work`.
long peakKilobytesOf(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return -1;
    return usage.ru_maxrss;
}

// A few bytes claiming a chunk of 1.5 GB must be refused from what they hold, not after libpng
// has made room for the claim.
TEST_F(PngFolder, ChunkLongerThanThePictureIsRefusedWithoutMakingRoomForIt) {
    virn::Screen screen;
    screen.setSize(8, 8);
    std::string bytes, error, text;
    ASSERT_TRUE(virn::encodeIndexedPng(screen, {{"Comment", "short", false}}, bytes, error)) << error;
    const std::size_t type = bytes.find("tEXt");
    ASSERT_NE(type, std::string::npos);
    const std::string claim("\x5A\x00\x00\x00", 4);  // 1.5 GB
    std::string lying = bytes;
    lying.replace(type - 4, 4, claim);
    std::string cut = lying.substr(0, type + 40);

    for (const std::string* picture : {&lying, &cut}) {
        EXPECT_FALSE(virn::readPngText(*picture, "Comment", text));
        int width = 0, height = 0;
        std::vector<std::uint8_t> pixels;
        EXPECT_FALSE(virn::readIndexedPng(std::string_view(*picture), width, height, pixels, error));
        const long peak = peakKilobytesOf([&] {
            std::string found;
            virn::readPngText(*picture, "Comment", found);
            virn::readIndexedPng(std::string_view(*picture), width, height, pixels, error);
        });
        EXPECT_GE(peak, 0);
        EXPECT_LT(peak, 200 * 1024) << "kilobytes used by reading " << picture->size() << " bytes";
    }
    EXPECT_TRUE(virn::readPngText(bytes, "Comment", text));
    EXPECT_EQ(text, "short");
}

// A chunk of `type` holding `data`, with its length and check sum.
std::string pngChunk(const char* type, const std::string& data) {
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8) chunk += char(data.size() >> shift);
    chunk += std::string(type, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), uInt(data.size() + 4));
    for (int shift = 24; shift >= 0; shift -= 8) chunk += char(crc >> shift);
    return chunk;
}

// A zTXt chunk whose text inflates to `size` zeros from a few kilobytes.
std::string bombChunk(const std::string& keyword, std::size_t size) {
    const std::string zeros(size, '0');
    uLongf packedSize = compressBound(uLong(size));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(zeros.data()),
              uLong(size), 9);
    packed.resize(packedSize);
    return pngChunk("zTXt", keyword + std::string(2, '\0') + packed);
}

// Texts of any keyword that inflate to gigabytes must cost nothing when one text is looked for
// or the pixels are read; the text looked for inflates only up to its limit.
TEST_F(PngFolder, TextsThatInflateToGigabytesAreNeverInflatedWhole) {
    virn::Screen screen;
    screen.setSize(8, 8);
    std::string plain, error;
    ASSERT_TRUE(virn::encodeIndexedPng(screen, {{"wanted", "found", true}}, plain, error)) << error;
    const std::size_t afterHeader = 8 + 25;
    const std::string bomb = bombChunk("Comment", 64 << 20);
    std::string others = plain, overLimit = plain;
    for (int i = 0; i < 24; ++i) others.insert(afterHeader, bomb);  // 1.5 GB of text claimed
    overLimit.insert(afterHeader, bombChunk("wanted", 64 << 20));

    const struct {
        const std::string* picture;
        bool found;
    } cases[] = {{&others, true}, {&overLimit, false}};
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(virn::readPngText(*c.picture, "wanted", text, 1 << 20), c.found);
        if (c.found) {
            EXPECT_EQ(text, "found");
        }
        int width = 0, height = 0;
        std::vector<std::uint8_t> pixels;
        EXPECT_TRUE(virn::readIndexedPng(std::string_view(*c.picture), width, height, pixels, error)) << error;
        const long peak = peakKilobytesOf([&] {
            std::string found;
            virn::readPngText(*c.picture, "wanted", found, 1 << 20);
            virn::readIndexedPng(std::string_view(*c.picture), width, height, pixels, error);
        });
        // The child starts with what this process holds (the bombs were made here): only what
        // reading adds counts.
        const long start = peakKilobytesOf([] {});
        EXPECT_GE(peak, 0);
        EXPECT_LT(peak - start, 60 * 1024) << "kilobytes used by reading " << c.picture->size() << " bytes";
    }
}

}  // namespace
