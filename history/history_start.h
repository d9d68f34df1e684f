// The program started on a history named on its command line.
#pragma once

#include <string>

#include "dialogue/sections.h"

namespace virn {

// Does what loading `fileName` from the history menu does: the file's mode, the fast replay and
// then the history menu. A file that cannot be opened or does not load shows the load's message,
// and the intro follows.
Section historyStartSection(Context& ctx, const std::string& fileName);

}  // namespace virn
