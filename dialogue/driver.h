// The driver loop over the dialogue sections, and the program from start-up to its end.
#pragma once

#include <string>

#include "dialogue/sections.h"

namespace virn {

// Runs one section and returns the next; a Failure becomes the error screen.
Section runSection(Context& ctx, Section section);

// Runs sections from `first` until the end of the program. A Failure thrown by a section is kept
// in ctx.failure and the error screen follows. Exceptions of other types (a test script that ran
// out) pass through.
void runDialogue(Context& ctx, Section first);

// Start-up: initialise the state, the rerun reset with the first screen set-up, then the dialogue
// from the intro, or from a load of `startFile` when one is named. Returns the exit status: 0
// after an orderly end, 1 when the display could not be set up before the first intro (reported
// on standard error) or went away, 129 after SIGHUP; in the last two cases, as before the error
// screen of SIGTERM, the history is saved in a rescue file when it holds runs.
int runProgram(Context& ctx, const std::string& startFile = {});

}  // namespace virn
