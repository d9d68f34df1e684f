// The SDL window platform (placeholder until the window lands).
#include "screen/sdl_platform.h"

namespace virn {

std::unique_ptr<Platform> createSdlPlatform(Screen&, std::string& error) {
    error = "no window support yet";
    return nullptr;
}

}  // namespace virn
