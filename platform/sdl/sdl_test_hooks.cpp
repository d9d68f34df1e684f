// The window's test hooks: SDL events made as a user's keys, mouse and window manager make them.
#include "platform/sdl/sdl_test_hooks.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/sdl/sdl_window.h"

namespace virn::sdltest {

// What the hooks read of the window, which its shipped interface does not offer.
struct Reach {
    // The cast is unchecked, so the platform handed to a hook has to be an SdlPlatform; another
    // WindowPlatform here would be undefined behaviour. The members read below are private, and
    // Reach gets at them as the class's one friend.
    static const SdlPlatform& of(const WindowPlatform& platform) { return static_cast<const SdlPlatform&>(platform); }
    static SDL_Window* window(const WindowPlatform& platform) { return of(platform).window_; }
    static long presents(const WindowPlatform& platform) { return of(platform).presents_; }
    static const WindowView& view(const WindowPlatform& platform) { return of(platform).view_; }
};

namespace {

// SDL numbers its windows from 1 and returns 0 on error, so 0 can stand for "no window open". The
// hooks that address a window test for it before they push.
std::uint32_t windowId(WindowPlatform& platform) {
    SDL_Window* window = Reach::window(platform);
    return window ? SDL_GetWindowID(window) : 0;
}

// A linear search of the table. A KeyName without a row yields SDLK_UNKNOWN, and pushKeyEvent
// still queues that, so a new name needs its row here.
SDL_Keycode keycodeOf(KeyName key) {
    struct Name {
        KeyName name;
        SDL_Keycode sym;
    };
    static constexpr Name names[] = {
        {KeyName::backspace, SDLK_BACKSPACE}, {KeyName::enter, SDLK_RETURN}, {KeyName::keypadEnter, SDLK_KP_ENTER},
        {KeyName::escape, SDLK_ESCAPE}, {KeyName::up, SDLK_UP}, {KeyName::down, SDLK_DOWN},
        {KeyName::left, SDLK_LEFT}, {KeyName::right, SDLK_RIGHT}, {KeyName::f4, SDLK_F4},
        {KeyName::f11, SDLK_F11}, {KeyName::f12, SDLK_F12}, {KeyName::letterA, SDLK_a},
        {KeyName::tab, SDLK_TAB}, {KeyName::f1, SDLK_F1}, {KeyName::f10, SDLK_F10}, {KeyName::home, SDLK_HOME},
        {KeyName::end, SDLK_END}, {KeyName::pageUp, SDLK_PAGEUP}, {KeyName::pageDown, SDLK_PAGEDOWN},
        {KeyName::insert, SDLK_INSERT}, {KeyName::del, SDLK_DELETE}, {KeyName::letterZ, SDLK_z},
        {KeyName::keypad7, SDLK_KP_7}, {KeyName::keypad8, SDLK_KP_8}, {KeyName::keypad9, SDLK_KP_9},
        {KeyName::keypad1, SDLK_KP_1}, {KeyName::keypad3, SDLK_KP_3}, {KeyName::keypad0, SDLK_KP_0},
        {KeyName::keypadPeriod, SDLK_KP_PERIOD},
    };
    for (const Name& n : names)
        if (n.name == key) return n.sym;
    return SDLK_UNKNOWN;
}

}  // namespace


bool pushText(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event carries its text in a fixed array of 32 bytes, so longer text is cut to 31 bytes
    // and the closing zero. The cut counts bytes, not characters.
    std::snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
    // SDL_PushEvent returns 1 when the event was queued, 0 when an event filter dropped it and a
    // negative number on failure, so only 1 counts as success.
    return SDL_PushEvent(&event) == 1;
}

bool pushTextLater(char ch, int milliseconds) {
    // Static because the timer fires after this function has returned, and because a lambda
    // without captures, which SDL's plain function pointer requires, can still reach it. There is
    // one slot: a second call before the first has fired replaces the character.
    static char pending = 0;
    pending = ch;
    auto fire = [](Uint32, void*) -> Uint32 {
        const char text[2] = {pending, 0};
        pushText(text);
        return 0;  // once
    };
    // A delay below 1 is raised to 1, since a negative one would turn into a huge unsigned wait.
    // SDL_AddTimer returns 0 when it could not start the timer.
    return SDL_AddTimer(Uint32(std::max(milliseconds, 1)), fire, nullptr) != 0;
}

namespace {
// Queues the press alone, with no release after it. No window id is set, so this works without a
// window too.
bool pushKeyEvent(KeyName key, Uint16 mod, bool repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = keycodeOf(key);
    // The scancode is looked up from the keycode through SDL's current keyboard layout, so both
    // fields of the event describe the same key.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
    event.key.keysym.mod = mod;
    return SDL_PushEvent(&event) == 1;
}
}  // namespace

bool pushKeyDown(KeyName key, bool alt, bool repeat) { return pushKeyEvent(key, alt ? KMOD_LALT : KMOD_NONE, repeat); }

bool pushKeyDownWith(KeyName key, bool ctrl, bool numLock, bool repeat) {
    // The modifiers are bits and can be combined; with neither asked for the value is 0, the same
    // as KMOD_NONE.
    return pushKeyEvent(key, Uint16((ctrl ? KMOD_LCTRL : 0) | (numLock ? KMOD_NUM : 0)), repeat);
}

bool pushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return SDL_PushEvent(&event) == 1;
}

namespace {
bool pushWindowEvent(WindowPlatform& platform, Uint8 which) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = which;
    event.window.windowID = windowId(platform);
    // The id is tested first, so without a window nothing enters the queue and the result is
    // false.
    return event.window.windowID != 0 && SDL_PushEvent(&event) == 1;
}

SDL_Window* windowOf(WindowPlatform& platform) { return Reach::window(platform); }
}  // namespace

bool pushWindowClose(WindowPlatform& platform) { return pushWindowEvent(platform, SDL_WINDOWEVENT_CLOSE); }
bool pushWindowExposed(WindowPlatform& platform) { return pushWindowEvent(platform, SDL_WINDOWEVENT_EXPOSED); }

std::string windowTitle(WindowPlatform& platform) {
    SDL_Window* window = windowOf(platform);
    // The title is copied into the returned string, so the caller does not depend on SDL's own
    // buffer. No window and an empty title give the same result.
    return window ? SDL_GetWindowTitle(window) : "";
}

// Reads one pixel back through the window's renderer. On a false return rgb keeps the value the
// caller gave it.
bool windowPixel(WindowPlatform& platform, int x, int y, std::uint32_t& rgb) {
    SDL_Window* window = windowOf(platform);
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    if (!renderer) return false;
    const SDL_Rect one{x, y, 1, 1};
    std::uint32_t pixel = 0;
    // The last argument is the length of a row in bytes: one pixel of four bytes.
    if (SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) return false;
    // The top byte is alpha and is dropped: 0xFFAAD700 becomes 0xAAD700.
    rgb = pixel & 0xFFFFFFu;
    return true;
}

bool isFullscreen(WindowPlatform& platform) {
    SDL_Window* window = windowOf(platform);
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the bit of SDL_WINDOW_FULLSCREEN, so a nonzero result
    // covers both kinds of full screen.
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Only the position is filled in; the relative movement and the held buttons stay 0 in the event.
bool pushMouseMotion(WindowPlatform& platform, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId(platform);
    event.motion.x = x;
    event.motion.y = y;
    return event.motion.windowID != 0 && SDL_PushEvent(&event) == 1;
}

bool pushMouseWheel(WindowPlatform& platform, int steps) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId(platform);
    event.wheel.y = steps;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return event.wheel.windowID != 0 && SDL_PushEvent(&event) == 1;
}

bool pushMouseButton(WindowPlatform& platform, MouseButton button, bool down, int x, int y, int clicks) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId(platform);
    // A button other than left, middle or right is sent as SDL's first side button.
    event.button.button = Uint8(button == MouseButton::left     ? SDL_BUTTON_LEFT
                                : button == MouseButton::middle ? SDL_BUTTON_MIDDLE
                                : button == MouseButton::right  ? SDL_BUTTON_RIGHT
                                                                : SDL_BUTTON_X1);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = Uint8(clicks);
    event.button.x = x;
    event.button.y = y;
    return event.button.windowID != 0 && SDL_PushEvent(&event) == 1;
}

bool resizeWindow(WindowPlatform& platform, int width, int height) {
    SDL_Window* window = windowOf(platform);
    if (!window) return false;
    // SDL reports no result for this call, so true means that there was a window to ask, not that
    // it has the new size.
    SDL_SetWindowSize(window, width, height);
    return true;
}

bool windowSize(WindowPlatform& platform, int& width, int& height) {
    SDL_Window* window = windowOf(platform);
    // Without a window, width and height are left as they were.
    if (!window) return false;
    SDL_GetWindowSize(window, &width, &height);
    return true;
}

long presents(WindowPlatform& platform) { return Reach::presents(platform); }
int zoomFactor(WindowPlatform& platform) { return Reach::view(platform).view().factor; }
int followedAnt(WindowPlatform& platform) { return Reach::view(platform).followedAnt(); }

}  // namespace virn::sdltest
