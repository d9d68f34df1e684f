// A failure outside the file dialogues: thrown as a small value and shown on the error screen.
#pragma once

namespace virn {

struct Failure {
    int code = 0;      // the failure class: 1 bad value, 2 not found, 3 file I/O, 4 memory, 9..15 signals
    int location = 0;  // the fixed number of the operation that failed; -1 for signals
};

// Failure codes.
inline constexpr int failBadValue = 1;
inline constexpr int failFileNotFound = 2;
inline constexpr int failFileIo = 3;
inline constexpr int failOutOfMemory = 4;
inline constexpr int failInterrupt = 9;
inline constexpr int failIllegalInstruction = 10;
inline constexpr int failArithmetic = 11;
inline constexpr int failSegmentation = 12;
inline constexpr int failTerminate = 13;
inline constexpr int failAbort = 14;
inline constexpr int failQuit = 15;
inline constexpr int failDisplayLost = 16;  // the window's display went away: nothing can be shown
inline constexpr int failHangup = 17;       // SIGHUP, the login ended: the program saves and ends

// Location numbers, one per fallible operation. Add new ones at the end; never renumber.
enum Location : int {
    locSignal = -1,
    locScreenSetUp = 100,          // switching the display to a screen mode
    locRerunScreenSetUp = 101,     // the screen set-up of the rerun reset
    locHistoryLoadScreen = 102,    // the screen switch of a history load
    locHistorySaveClose = 200,     // closing (committing) a saved history file
    locPatternSaveClose = 201,     // closing (committing) a saved pattern file
    locOutOfMemory = 300,          // an allocation failed during the dialogue
    locUnexpected = 301,           // any other unexpected exception
    locDisplayLost = 302,          // the connection to the display ended
};

}  // namespace virn
