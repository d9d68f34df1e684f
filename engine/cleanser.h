// The cleanser: one pass lowers the colour of every arena cell by one, 0 staying 0.
#pragma once

#include "engine/program_state.h"
#include "platform/screen.h"

namespace virn {

void cleanserPass(const ProgramState& state, Screen& screen);

}  // namespace virn
