// Loading a history, as the history menu, a file named on virn's command line and virn-render
// all do: the bytes of a history file (or of a picture that carries one) read into the state,
// and the screen switched to the file's mode.
#pragma once

#include <string_view>

#include "engine/program_state.h"
#include "platform/platform.h"

namespace virn {

// Reads the bytes as readHistoryOrPicture does and puts the file's screen mode in force, the
// screen set up afresh with its border and title; a file read up to its entries has put its mode
// in force whatever came after. Returns nullptr, or the message to show: the reader's, or
// errorLoadingHistory when the display cannot switch (the mode in force stays requested then).
const char* loadHistory(ProgramState& state, Platform& platform, std::string_view bytes);

}  // namespace virn
