// Screen modes, arena geometry, border and title header.
#include "engine/screen_setup.h"

#include <string>

namespace virn {

// Turns a mode number into a pixel size, and the size into the arena rectangle and text columns
// kept in the program state. setUpScreen runs these steps in order around the display switch.
// drawArenaBorder and drawTitleHeader take their extents from that state, so the geometry must be
// applied before either draws.
ModeSize modeSize(int mode) {
    switch (mode) {
        case 12:
        case 18: return {640, 480};
        case 19: return {800, 600};
        case 20: return {1024, 768};
        case 21: return {1280, 1024};
        default: return {};
    }
}

void applyGeometry(ProgramState& state, int width, int height) {
    state.screenWidth = width;
    state.screenHeight = height;
    Arena& a = state.arena;
    a.left = 5;
    a.top = 35;
    a.right = width - 6;
    a.bottom = height - 6;
    // Halving the span rounds down: at 640 by 480 the arena runs from 5 to 634 and from 35 to 474,
    // so the centre is 319, 254.
    a.centreX = a.left + (a.right - a.left) / 2;
    a.centreY = a.top + (a.bottom - a.top) / 2;
    state.textColumns = width / 8;
}

bool setUpScreen(ProgramState& state, Platform& platform, int mode) {
    ModeSize size = modeSize(mode);
    if (size.width == 0) return false;
    if (!platform.setMode(size.width, size.height)) return false;
    applyGeometry(state, size.width, size.height);
    platform.screen().clear();
    state.appliedScreenMode = mode;
    return true;
}

void drawArenaBorder(const ProgramState& state, Screen& screen) {
    const Arena& a = state.arena;
    screen.line(a.left, a.top, a.right, a.top, 15);
    screen.line(a.right, a.top, a.right, a.bottom, 15);
    screen.line(a.right, a.bottom, a.left, a.bottom, 15);
    screen.line(a.left, a.bottom, a.left, a.top, 15);
}

void printTitle(Screen& screen) {
    screen.locate(1, 1);
    screen.printLine(titleText);
}

void drawTitleHeader(const ProgramState& state, Screen& screen) {
    // Clamped at 0 because a negative count cast to size_t would ask for an enormous string; 80
    // columns leave 68 blanks after the 12-character title.
    const int padding = std::max(state.textColumns - int(titleText.size()), 0);
    screen.locate(1, 1);
    screen.printLine(std::string(titleText) + std::string(std::size_t(padding), ' '));
    screen.locate(2, 1);
    screen.printLine(std::string(std::size_t(std::max(state.textColumns, 0)), ' '));
    screen.locate(1, 14);
}

void clearMessageArea(Screen& screen) {
    screen.locate(1, 14);
    screen.printLine(std::string(66, ' '));
    screen.locate(1, 14);
}

}  // namespace virn
