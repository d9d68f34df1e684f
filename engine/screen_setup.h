// The mode table, the screen set-up with its arena geometry, the arena border and the title header.
#pragma once

#include <string_view>

#include "engine/program_state.h"
#include "platform/platform.h"

namespace virn {

struct ModeSize {
    int width = 0, height = 0;
};
// The size of a mode of the table (12, 18, 19, 20, 21); {0, 0} for any other number.
ModeSize modeSize(int mode);

// Geometry of a screen of the given size: arena bounds and centre, text columns.
void applyGeometry(ProgramState& state, int width, int height);

// Sets the display up for `mode`: size, arena, text columns, a cleared screen, then
// appliedScreenMode. Returns false, changing nothing, when the mode is unknown or the display
// cannot be switched.
bool setUpScreen(ProgramState& state, Platform& platform, int mode);

// The four border lines of the arena in colour 15.
void drawArenaBorder(const ProgramState& state, Screen& screen);

// The program's title, at the left of row 1 wherever a section shows it.
inline constexpr std::string_view titleText = "*** VIRN ***";

// The title alone at row 1, column 1, with line end (on a screen just cleared).
void printTitle(Screen& screen);

// Rows 1 and 2 cleared, the title at the left of row 1, cursor at row 1, column 14.
void drawTitleHeader(const ProgramState& state, Screen& screen);

// Clears row 1 from column 14 (66 blanks with line end) and leaves the cursor at row 1, column 14.
void clearMessageArea(Screen& screen);

}  // namespace virn
