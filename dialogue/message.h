// The dialogue's messages: one line at the cursor, then a short wait for the user to read it.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace virn {

// Prints a message at the cursor with line end and pauses up to `seconds`; a key ends the pause
// early and stays queued for the section that follows.
void showMessage(Platform& platform, std::string_view text, double seconds = 2.0);

}  // namespace virn
