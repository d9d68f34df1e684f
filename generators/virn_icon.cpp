// virn-icon: draws the program's icon at build time with its own replay and ant step: two ants
// of different rules near the arena's centre, cut to a square around them.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/screen_setup.h"
#include "formats/history_file.h"
#include "formats/replay.h"
#include "platform/headless_platform.h"
#include "platform/png_writer.h"

namespace {

constexpr int side = 128;

// Langton's ant past its first highway, in yellow, crossed by a four-state ant in light colours.
const char* iconHistory =
    "VIRN HIST V1\r\n 640\r\n 480\r\n 18\r\n 2\r\n"
    "LR\r\n 1 \r\n 13 \r\n 11000 \r\n 330 \r\n 250 \r\n 0 \r\n"
    "RLLR\r\n 1 \r\n 8 \r\n 9000 \r\n 300 \r\n 230 \r\n 1 \r\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: virn-icon OUT.png\n", stderr);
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

    std::vector<std::uint8_t> square(std::size_t(side) * side);
    const int left = 332 - side / 2, top = 246 - side / 2;  // the drawing centred
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) square[std::size_t(y) * side + std::size_t(x)] = std::uint8_t(screen.pixel(left + x, top + y));
    std::string error;
    if (!virn::writeIndexedPng(square.data(), side, side, argv[1], error)) {
        std::fprintf(stderr, "virn-icon: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
