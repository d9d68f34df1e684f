// virn-icon: draws the program's icons at build time with its own replay and ant step: two ants
// of different rules near the arena's centre, cut to a square around them, in every size the
// desktop's icon theme asks for.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/screen_setup.h"
#include "formats/history_file.h"
#include "formats/replay.h"
#include "platform/downscale.h"
#include "platform/headless_platform.h"
#include "platform/png_writer.h"

namespace {

constexpr int side = 128;  // the square the drawing is cut to
// The hicolor theme's usual sizes: the smaller ones scaled down from the square by the rule that
// keeps thin trails visible, the larger ones its pixels enlarged whole.
constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Langton's ant past its first highway, in yellow, crossed by a four-state ant in light colours.
const char* iconHistory =
    "VIRN HIST V1\r\n 640\r\n 480\r\n 18\r\n 2\r\n"
    "LR\r\n 1 \r\n 13 \r\n 11000 \r\n 330 \r\n 250 \r\n 0 \r\n"
    "RLLR\r\n 1 \r\n 8 \r\n 9000 \r\n 300 \r\n 230 \r\n 1 \r\n";

// The square at `size` pixels a side.
std::vector<std::uint8_t> iconOfSize(const virn::Screen& screen, int size) {
    const virn::PixelRegion square{332 - side / 2, 246 - side / 2, side, side};  // the drawing centred
    if (size <= side) return virn::fitRegion(screen, square, size).pixels;
    std::vector<std::uint8_t> icon(std::size_t(size) * std::size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            icon[std::size_t(y) * std::size_t(size) + std::size_t(x)] =
                std::uint8_t(screen.pixel(square.left + x * side / size, square.top + y * side / size));
    return icon;
}

// Each size into FOLDER/NxN/apps/virn.png, as the theme lays them out.
bool writeIcons(const virn::Screen& screen, const std::string& folder) {
    for (int size : sizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::error_code made;
        std::filesystem::create_directories(folder + "/" + name + "/apps", made);
        std::string error;
        if (!virn::writeIndexedPng(iconOfSize(screen, size).data(), size, size, folder + "/" + name + "/apps/virn.png", error)) {
            std::fprintf(stderr, "virn-icon: %s: %s\n", name.c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: virn-icon FOLDER\n", stderr);
        return 2;
    }
    auto state = std::make_unique<virn::ProgramState>();
    virn::Screen screen;
    virn::HeadlessPlatform platform(screen);
    virn::initialiseProgramState(*state);
    if (virn::readHistoryFile(*state, iconHistory) != nullptr || !virn::setUpScreen(*state, platform, 18)) {
        std::fputs("virn-icon: the icon's history does not load\n", stderr);
        return 1;
    }
    state->fastReplay = 1;
    virn::replayWholeHistory(*state, screen, platform, nullptr);
    return writeIcons(screen, argv[1]) ? 0 : 1;
}
