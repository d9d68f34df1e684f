// The SDL window platform: what needs SDL of the window (the texture and its presentation, SDL's
// events and keys turned into the program's, full screen, the saved picture, waits that keep the
// window responsive, the loss of the display). The key queue, the title's text and the view live
// in SDL-free files beside it. The only file of the shipped program that includes SDL.
//
// Sections: timing and the display-loss note; modes; presentation; frames and the title; events
// and the key tables; window keys; waits; the factory.
#include "platform/sdl/sdl_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/png_writer.h"

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#define VIRN_WATCH_X11 1
#endif

namespace virn {

namespace {

// Timing works in nanoseconds of the steady clock, read through the vDSO: a few tens of ns.
constexpr Nanos sleepThresholdNanos = 2'000'000;  // shorter step delays spin, longer ones sleep
constexpr double delayUnitNanos = stepDelayUnitSeconds * 1e9;
constexpr Uint8 markRed = antMarkColour >> 16 & 255, markGreen = antMarkColour >> 8 & 255, markBlue = antMarkColour & 255;

Nanos steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

std::uint64_t mix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Set when the connection to the display has broken (the X server ended, a forwarded connection
// dropped). Xlib would end the program on the spot; the window instead reports the loss at the
// next key poll, so that the dialogue can keep the user's work.
bool displayLost = false;

#ifdef VIRN_WATCH_X11
void noteDisplayGone(Display*, void*) { displayLost = true; }

// SDL keeps more than one connection to the X server; whichever notices the loss first is told
// here to note it rather than end the process.
int displayConnectionBroken(Display* display) {
    displayLost = true;
    XSetIOErrorExitHandler(display, noteDisplayGone, nullptr);
    return 0;
}
#endif

}  // namespace

SdlPlatform::SdlPlatform(Screen& screen) : WindowPlatform(screen), start_(steadyNow()) {
    for (int i = 0; i < 256; ++i) colours_[i] = 0xFF000000u | vgaPalette[i & 15];
    polls_.restart(start_);
}

void SdlPlatform::setHooks(WindowHooks hooks) {
    hooks_ = std::move(hooks);
    view_.setAntSource(hooks_.ants);
}

double SdlPlatform::clock() { return double(steadyNow() - start_) / double(nanosPerSecond); }

// ---- modes ----------------------------------------------------------------------------------

bool SdlPlatform::setMode(int width, int height) {
    if (!sdlActive_ || width <= 0 || height <= 0) return false;
    if (!window_) {
        window_ = SDL_CreateWindow("VIRN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE);
        if (!window_) return false;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) {
            destroyWindow();
            return false;
        }
        SDL_StartTextInput();
        watchDisplay();
    }
    // The new texture first: when it cannot be made, the window and the Screen stay as they were.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) return false;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = texture;
    // The text is never shrunk below its size; larger windows scale by whole factors.
    SDL_SetWindowMinimumSize(window_, width, height);
    // In full screen this sets the size the window returns to when full screen ends.
    SDL_SetWindowSize(window_, width, height);
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0)
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_RenderSetLogicalSize(renderer_, width, height);
    screen().setSize(width, height);
    view_.reset(width, height);
    updateScaling();
    shown_.assign(std::size_t(width) * std::size_t(height), 0);
    dirty_ = true;
    render();
    return true;
}

// Whole-number scaling, centred, black around the picture; a window smaller than the mode (a
// large mode on a small desktop) scales down smoothly instead (thin lines stay faintly visible),
// so that no part is cut off.
void SdlPlatform::updateScaling() {
    if (!renderer_) return;
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return;
    const bool fits = outputWidth >= screen().width() && outputHeight >= screen().height();
    SDL_RenderSetIntegerScale(renderer_, fits ? SDL_TRUE : SDL_FALSE);
    if (texture_) SDL_SetTextureScaleMode(texture_, fits ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    dirty_ = true;
}

// Xlib's reaction to a broken connection, which is to end the process, becomes a note instead.
void SdlPlatform::watchDisplay() {
#ifdef VIRN_WATCH_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        XSetIOErrorHandler(displayConnectionBroken);
        XSetIOErrorExitHandler(info.info.x11.display, noteDisplayGone, nullptr);
    }
#endif
}

void SdlPlatform::destroyWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void SdlPlatform::closeDisplay() {
    if (!sdlActive_) return;
    // With the display lost nothing of the window can be reached any more; the process is about
    // to end.
    if (!displayLost) {
        if (window_) SDL_StopTextInput();
        destroyWindow();
        SDL_Quit();
    }
    sdlActive_ = false;
    keys_.clear();
}

// ---- presentation ---------------------------------------------------------------------------

// Presents only what is new: the rows that differ from the picture last presented are converted
// and sent to the texture, nothing at all when none does.
void SdlPlatform::render() {
    if (!texture_ || displayLost) return;
    const Screen& s = screen();
    const int width = s.width(), height = s.height();
    const std::size_t size = std::size_t(width) * std::size_t(height);
    if (size != shown_.size()) return;
    const bool redraw = dirty_ || view_.moved();
    if (!redraw && s.changeCount() == shownChange_ && std::memcmp(shown_.data(), s.pixels(), size) == 0) return;
    const std::uint8_t* source = s.pixels();
    auto rowDiffers = [&](int y) {
        return std::memcmp(shown_.data() + std::size_t(y) * width, source + std::size_t(y) * width, std::size_t(width)) != 0;
    };
    int first = 0, last = height - 1;
    if (!dirty_) {
        while (first < height && !rowDiffers(first)) ++first;
        while (last > first && !rowDiffers(last)) --last;
    }
    if (first <= last) {
        SDL_Rect band{0, first, width, last - first + 1};
        void* target = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &band, &target, &pitch) != 0) return;
        for (int y = first; y <= last; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target) + std::size_t(y - first) * pitch);
            const std::uint8_t* in = source + std::size_t(y) * width;
            for (int x = 0; x < width; ++x) out[x] = colours_[in[x]];
        }
        SDL_UnlockTexture(texture_);
        std::memcpy(shown_.data() + std::size_t(first) * width, source + std::size_t(first) * width,
                    std::size_t(last - first + 1) * width);
    }
    shownChange_ = s.changeCount();
    if (first > last && !redraw) return;  // touched, but every pixel as shown
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    drawView();
    SDL_RenderPresent(renderer_);
    dirty_ = false;
    view_.drawn();
    ++presents_;
}

// The arena zoomed: the view's part of the screen scaled by whole factors with nearest-neighbour
// sampling, cut to the area, and the text rows drawn on top unscaled.
void SdlPlatform::drawView() {
    const ArenaView& view = view_.view();
    if (view.factor == 1) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        return;
    }
    const ViewArea& area = view_.area();
    const SDL_Rect source{view.left, view.top, shownWidth(view, area), shownHeight(view, area)};
    const SDL_Rect target{area.x, area.y, source.w * view.factor, source.h * view.factor};
    const SDL_Rect clip{area.x, area.y, area.width, area.height};
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_RenderCopy(renderer_, texture_, &source, &target);
    drawAntMarks();
    SDL_RenderSetClipRect(renderer_, nullptr);
    const SDL_Rect rows{0, 0, screen().width(), std::min(textRowsHeight, screen().height())};
    SDL_RenderCopy(renderer_, texture_, &rows, &rows);
}

// Over the zoomed picture, never into the screen's pixels.
void SdlPlatform::drawAntMarks() {
    view_.markShapes(marks_);
    if (marks_.frames == 0) return;
    auto draw = [this](const Span* spans, int count, bool fill) {
        for (int i = 0; i < count; ++i) rects_[i] = {spans[i].x, spans[i].y, spans[i].width, spans[i].height};
        if (fill) SDL_RenderFillRects(renderer_, rects_, count);
        else SDL_RenderDrawRects(renderer_, rects_, count);
    };
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    draw(marks_.outerFrames, marks_.frames, false);
    SDL_SetRenderDrawColor(renderer_, markRed, markGreen, markBlue, 255);
    draw(marks_.innerFrames, marks_.frames, false);
    draw(marks_.wedges, marks_.wedgeCount, true);
}

// ---- frames and the title -------------------------------------------------------------------

// A frame deadline: take in the events and where the ants are, keep the followed one in view,
// present what changed when presenting is due (nextPresentAt), and renew the title; the events are
// taken in at every deadline all the same.
void SdlPlatform::frame(Nanos now) {
    pumpEvents();
    followProgram(hooks_, view_, speed_, now);
    if (now >= presentAt_) {
        render();
        const Nanos done = steadyNow();
        presentAt_ = nextPresentAt(now, done);
    }
    updateTitle();
    deadline_ = now + frameNanos;
}

void SdlPlatform::updateTitle() {
    if (!window_) return;
    const TitleParts parts = titleParts(hooks_, title_, view_, speed_, screen());
    if (const char* text = title_.update(parts, steadyNow())) SDL_SetWindowTitle(window_, text);
}

void SdlPlatform::showMessage(const std::string& text) {
    if (!window_) return;
    SDL_SetWindowTitle(window_, text.c_str());
    title_.messageShown(steadyNow());
}

void SdlPlatform::showProgress(double share) {
    if (window_ && title_.noteProgress(share, steadyNow())) updateTitle();
}

// ---- events ---------------------------------------------------------------------------------

void SdlPlatform::pumpEvents() {
    if (!sdlActive_ || displayLost) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
}

void SdlPlatform::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            keys_.push(Key::closeRequest());
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(event.window);
            break;
        case SDL_TEXTINPUT:
            // Typed characters come only from here, so keyboard layouts work and nothing arrives
            // twice.
            keys_.pushText(event.text.text);
            break;
        case SDL_KEYDOWN:
            handleKeyDown(event.key);
            break;
        // The mouse is the view's, but for the left clicks that the dialogue asks for.
        case SDL_MOUSEMOTION:
            view_.pointerMoved(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEWHEEL:
            view_.wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            handleMouseButton(event.button);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            dirty_ = true;
            break;
        default:
            break;
    }
}

void SdlPlatform::handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            keys_.push(Key::closeRequest());
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateScaling();
            dirty_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
            dirty_ = true;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            view_.pointerLeft();
            break;
        default:
            break;
    }
}

void SdlPlatform::handleMouseButton(const SDL_MouseButtonEvent& button) {
    const MouseButton which = button.button == SDL_BUTTON_LEFT     ? MouseButton::left
                              : button.button == SDL_BUTTON_MIDDLE ? MouseButton::middle
                              : button.button == SDL_BUTTON_RIGHT  ? MouseButton::right
                                                                   : MouseButton::other;
    int x = 0, y = 0;
    if (view_.button(which, button.type == SDL_MOUSEBUTTONDOWN, button.clicks, button.x, button.y,
                     keys_.clicksWanted(), x, y))
        keys_.pushClick(x, y);
}

void SdlPlatform::wantClicks(bool wanted) {
    keys_.wantClicks(wanted);
    if (!wanted) view_.dropPendingClick();
}

// The keys that give no text become the program's extended keys; the cursor keys keep their
// auto-repeat, the others do not repeat.
struct ScanKey {
    SDL_Keycode sym;
    Key key;
    bool repeats;
};

constexpr ScanKey scanKeys[] = {
    {SDLK_F1, Key::f1, false}, {SDLK_F2, Key::f2, false}, {SDLK_F3, Key::f3, false}, {SDLK_F4, Key::f4, false},
    {SDLK_F5, Key::f5, false}, {SDLK_F6, Key::f6, false}, {SDLK_F7, Key::f7, false}, {SDLK_F8, Key::f8, false},
    {SDLK_F9, Key::f9, false}, {SDLK_F10, Key::f10, false}, {SDLK_HOME, Key::home, true}, {SDLK_UP, Key::up, true},
    {SDLK_PAGEUP, Key::pageUp, true}, {SDLK_LEFT, Key::left, true}, {SDLK_RIGHT, Key::right, true},
    {SDLK_END, Key::end, true}, {SDLK_DOWN, Key::down, true}, {SDLK_PAGEDOWN, Key::pageDown, true},
    {SDLK_INSERT, Key::insert, false}, {SDLK_DELETE, Key::del, false},
};

// With Num Lock on the keypad types digits (as text); with it off it is a second set of cursor keys.
constexpr ScanKey keypadKeys[] = {
    {SDLK_KP_7, Key::home, true}, {SDLK_KP_8, Key::up, true}, {SDLK_KP_9, Key::pageUp, true},
    {SDLK_KP_4, Key::left, true}, {SDLK_KP_6, Key::right, true}, {SDLK_KP_1, Key::end, true},
    {SDLK_KP_2, Key::down, true}, {SDLK_KP_3, Key::pageDown, true}, {SDLK_KP_0, Key::insert, false},
    {SDLK_KP_PERIOD, Key::del, false},
};

// The key's extended key, or no key.
Key scanKeyOf(const SDL_Keysym& keysym, bool repeat) {
    const bool numLock = (keysym.mod & KMOD_NUM) != 0;
    for (const ScanKey& k : scanKeys)
        if (k.sym == keysym.sym) return repeat && !k.repeats ? Key{} : k.key;
    for (const ScanKey& k : keypadKeys)
        if (!numLock && k.sym == keysym.sym) return repeat && !k.repeats ? Key{} : k.key;
    return Key{};
}

// Tab and Ctrl with a letter give no text event: they become their control characters here.
Key controlKeyOf(const SDL_Keysym& keysym, bool repeat) {
    if (repeat) return Key{};
    if (keysym.sym == SDLK_TAB) return Key::tab;
    if ((keysym.mod & KMOD_CTRL) != 0 && keysym.sym >= SDLK_a && keysym.sym <= SDLK_z)
        return Key::character(char(keysym.sym - SDLK_a + 1));
    return Key{};
}

// The keys that give no text. Window keys (full screen, the picture, the close request) are
// used up here; every other key reaches the dialogue.
void SdlPlatform::handleKeyDown(const SDL_KeyboardEvent& key) {
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    const bool repeat = key.repeat != 0;
    switch (key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (repeat) return;
            if (alt) toggleFullscreen();
            else keys_.push(Key::enter);
            return;
        case SDLK_F11:
            if (!repeat) toggleFullscreen();
            return;
        case SDLK_F12:
            if (!repeat) saveScreenshot();
            return;
        case SDLK_F4:
            if (alt) {
                if (!repeat) keys_.push(Key::closeRequest());
                return;
            }
            break;
        case SDLK_BACKSPACE: keys_.push(Key::backspace); return;
        case SDLK_ESCAPE:
            if (!repeat) keys_.push(Key::escape);
            return;
        default: break;
    }
    Key k = scanKeyOf(key.keysym, repeat);
    if (k.none()) k = controlKeyOf(key.keysym, repeat);
    if (!k.none()) keys_.push(k);
}

// ---- the keyboard ---------------------------------------------------------------------------

Key SdlPlatform::readKey() {
    if (displayLost) throw Failure{failDisplayLost, locDisplayLost};
    if (polls_.due()) checkClock();
    return keys_.pop();
}

// The poll countdown ran out: read the clock, and present when a frame is due.
void SdlPlatform::checkClock() {
    const Nanos now = steadyNow();
    polls_.look(now);
    if (now >= deadline_) frame(now);
}

bool SdlPlatform::keyWaiting() {
    const Nanos now = steadyNow();
    if (now >= deadline_) frame(now);
    else pumpEvents();
    return !keys_.empty() || displayLost;  // the next poll reports the loss
}

// ---- window keys ----------------------------------------------------------------------------

void SdlPlatform::toggleFullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
}

// The whole screen as an indexed picture in the current folder, named after the date and time.
// The name is taken by creating the file exclusively, so an existing file is never replaced.
void SdlPlatform::saveScreenshot() {
    std::string name;
    const int failure = createDatedFile("virn-%Y%m%d-%H%M%S", ".png", name);
    if (failure == EEXIST) {
        showMessage("VIRN - picture not saved: too many pictures this second");
        return;
    }
    if (failure != 0) {
        showMessage("VIRN - picture not saved: " + name + ": " + std::strerror(failure));
        return;
    }
    std::string error;
    const std::vector<PngText> texts = hooks_.pictureTexts ? hooks_.pictureTexts() : std::vector<PngText>{};
    if (writeIndexedPng(screen(), name, error, texts)) {
        showMessage("VIRN - saved " + name);
    } else {
        ::unlink(name.c_str());
        showMessage("VIRN - picture not saved: " + error);
    }
}

// ---- waits ----------------------------------------------------------------------------------

void SdlPlatform::pause(double seconds) {
    render();
    const Nanos end = steadyNow() + Nanos(std::max(seconds, 0.0) * double(nanosPerSecond));
    for (;;) {
        Nanos now = steadyNow();
        if (!keys_.empty() || pendingSignal != 0 || !sdlActive_ || displayLost) break;
        if (now >= end) {
            pumpEvents();  // a pause of 0 still takes in what is waiting
            break;
        }
        const Nanos slice = std::min(end - now, pauseSliceNanos);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, std::max(1, int(slice / 1'000'000)))) {
            handleEvent(event);
            pumpEvents();
        }
        frame(steadyNow());
    }
    polls_.restart(steadyNow());  // the poll rate is measured from here, not across the pause
}

// Spins on the clock for short waits and sleeps for long ones; a wait that spans frame deadlines
// pumps and presents at each, and even a long run of short waits pumps at frame rate. A key taken
// in at a frame ends the wait, and the caller's remaining ones, so it is seen within a frame.
bool SdlPlatform::stepDelay(std::int32_t units) {
    if (units <= 0) return !keys_.empty();
    Nanos now = steadyNow();
    const Nanos end = now + Nanos(double(units) * delayUnitNanos);
    for (;;) {
        if (now >= deadline_) frame(now);
        // A signal or the loss of the display is raised at the next poll.
        if (!keys_.empty() || pendingSignal != 0 || displayLost || !sdlActive_) return true;
        if (now >= end) return false;
        const Nanos remaining = end - now;
        if (remaining > sleepThresholdNanos) {
            Nanos wait = std::min(remaining - sleepThresholdNanos / 2, deadline_ - now);
            SDL_Delay(Uint32(std::max<Nanos>(1, wait / 1'000'000)));
        } else {
            cpuRelax();
        }
        now = steadyNow();
    }
}

std::uint64_t SdlPlatform::timeOfDaySeed() {
    auto wall = std::chrono::system_clock::now().time_since_epoch();
    std::uint64_t micros = std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(wall).count());
    return mix64(micros ^ mix64(std::uint64_t(steadyNow())));
}

// ---- the factory ----------------------------------------------------------------------------

std::unique_ptr<WindowPlatform> createSdlPlatform(Screen& screen, std::string& error) {
    // The program installs its own signal handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("the video system could not start (") + SDL_GetError() + ")";
        SDL_Quit();
        return nullptr;
    }
    // Without a display SDL falls back to a driver that shows nothing; the program would then
    // wait for keys no one can give. Those drivers are used only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                                      std::strcmp(driver, "evdev") == 0);
    if (invisible && (!requested || !*requested)) {
        error = "no display was found (only the invisible \"" + std::string(driver) + "\" video driver)";
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlPlatform>(screen);
}

}  // namespace virn
