// Headings and move letters: where a heading steps and how a letter turns, for every stepper of
// the program (the arena's ant step, the grid without walls, the highway watch's undoing).
#pragma once

namespace virn {

// 0 up (smaller y), 1 right, 2 down, 3 left.
using Heading = int;

// The step of a heading, x to the right and y down as on the screen.
inline constexpr int headingStepX[4] = {0, 1, 0, -1};
inline constexpr int headingStepY[4] = {-1, 0, 1, 0};

// The turn of a move letter in quarter turns to the right: L 3 (a quarter turn left), R 1, B 2;
// F, and anything that is not a move letter, goes straight on.
constexpr int turnOfLetter(char letter) {
    switch (letter) {
        case 'L': return 3;
        case 'R': return 1;
        case 'B': return 2;
        default: return 0;
    }
}

}  // namespace virn
