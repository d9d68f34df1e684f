// The dialogue's messages.
#include "dialogue/message.h"

namespace virn {

void showMessage(Platform& platform, std::string_view text, double seconds) {
    platform.screen().printLine(text);
    platform.pause(seconds);
}

}  // namespace virn
