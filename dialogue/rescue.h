// Keeping the user's history when the program must end without its dialogue (the display went away).
#pragma once

#include <string>

#include "engine/program_state.h"

namespace virn {

// Saves the history, with the run in progress settled as the error screen settles it, as
// virn-rescue-DATE-TIME.vrn in the current folder, never replacing a file. False, with `where`
// empty, when the history holds no run; false with `where` naming the file when it could not be
// written (`error` says why).
bool saveRescueHistory(ProgramState& state, std::string& where, std::string& error);

}  // namespace virn
