// Loading a history into the state and the screen.
#include "formats/history_load.h"

#include "engine/screen_setup.h"
#include "formats/history_file.h"
#include "formats/history_picture.h"

namespace virn {

namespace {

// The file's mode in force; false when the display cannot be switched.
bool switchToFileMode(ProgramState& s, Platform& platform) {
    if (s.screenMode == s.appliedScreenMode) return true;
    if (!setUpScreen(s, platform, s.screenMode)) {
        s.screenMode = s.appliedScreenMode;
        return false;
    }
    drawArenaBorder(s, platform.screen());
    drawTitleHeader(s, platform.screen());
    return true;
}

}  // namespace

const char* loadHistory(ProgramState& state, Platform& platform, std::string_view bytes) {
    const char* message = readHistoryOrPicture(state, bytes);
    if (!switchToFileMode(state, platform) && message == nullptr) message = errorLoadingHistory;
    return message;
}

}  // namespace virn
