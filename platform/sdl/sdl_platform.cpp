// The SDL window platform: the screen's palette indices shown through one streaming texture,
// SDL's keys turned into the program's own key values, pauses and step delays that keep the
// window responsive. The only file of the shipped program that includes SDL.
//
// Sections: timing helpers and the display-loss note; the platform class (modes, presentation and
// the view with the ants' marks, following an ant, the title with the measured speed, events with
// the key tables and the mouse, clicks for the dialogue, waits); the factory.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/move_rate.h"
#include "platform/png_writer.h"
#include "platform/view.h"

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#define VIRN_WATCH_X11 1
#endif

namespace virn {

namespace {

// Timing works in nanoseconds of the steady clock, read through the vDSO: a few tens of ns.
using Nanos = std::int64_t;
constexpr Nanos nanosPerSecond = 1'000'000'000;
constexpr Nanos frameNanos = nanosPerSecond / 60;
constexpr Nanos pauseSliceNanos = 12'000'000;     // the longest single wait inside a pause
constexpr Nanos sleepThresholdNanos = 2'000'000;  // shorter step delays spin, longer ones sleep
constexpr Nanos titleNanos = 4 * nanosPerSecond;  // how long the title names a saved picture
constexpr Nanos maxPresentGapNanos = nanosPerSecond / 2;  // however slow the display, 2 pictures a second
constexpr double delayUnitNanos = stepDelayUnitSeconds * 1e9;
constexpr Nanos rateShownNanos = nanosPerSecond / 4;  // how long the title keeps one measured speed
constexpr std::size_t queueCapacity = 256;
constexpr Uint8 markRed = antMarkColour >> 16 & 255, markGreen = antMarkColour >> 8 & 255, markBlue = antMarkColour & 255;
constexpr long maxCountdown = 1'000'000;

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

class SdlPlatform final : public WindowPlatform {
public:
    explicit SdlPlatform(Screen& screen);
    ~SdlPlatform() override { closeDisplay(); }

    bool setMode(int width, int height) override;
    void closeDisplay() override;
    bool keyWaiting() override;
    void pause(double seconds) override;
    bool stepDelay(std::int32_t units) override;
    long quietPolls() override { return count_ == 0 && pendingSignal == 0 ? countdown_ - 1 : 0; }
    void skipPolls(long polls) override { countdown_ -= std::max(0L, polls); }
    void showProgress(double share) override;
    void present() override { render(); }
    double clock() override { return double(steadyNow() - start_) / double(nanosPerSecond); }
    std::uint64_t timeOfDaySeed() override;

    void setHooks(WindowHooks hooks) override { hooks_ = std::move(hooks); }
    std::uint32_t windowId() const override { return window_ ? SDL_GetWindowID(window_) : 0; }
    long presents() const override { return presents_; }
    int zoomFactor() const override { return view_.factor; }
    int followedAnt() const override { return followed_; }
    void wantClicks(bool wanted) override;
    bool lastClick(int& x, int& y) override;

protected:
    Key readKey() override;

private:
    void checkClock();
    void frame(Nanos now);
    void pumpEvents();
    void handleEvent(const SDL_Event& event);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void pushTypedText(const char* utf8);
    void push(Key key);
    void pushClick(int x, int y);
    void render();
    void toggleFullscreen();
    void saveScreenshot();
    void showTitle(const std::string& text);
    void destroyWindow();
    void updateScaling();
    ViewArea viewArea() { return arenaAreaOf(screen().width(), screen().height()); }
    void drawView();
    void drawAntMarks(const ViewArea& area);
    void setView(const ArenaView& view);
    void readAnts();
    void toggleFollowing();
    void followAnt();
    void handleMouseButton(const SDL_MouseButtonEvent& button);
    void handleLeftButton(const SDL_MouseButtonEvent& button);
    bool pixelAt(int x, int y, int& pixelX, int& pixelY);
    void pointerMoved(int x, int y);
    void measureSpeed(Nanos now);
    int printSpeed(char* title, std::size_t size);
    void updateTitle();
    void watchDisplay();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool sdlActive_ = true;

    std::uint32_t colours_[256];
    std::vector<std::uint8_t> shown_;  // the pixels as last presented
    std::uint64_t shownChange_ = ~std::uint64_t(0);
    bool dirty_ = true;  // exposed, resized or switched: present even if nothing changed
    bool restage_ = false;  // the texture is current, but the view or the marks over it moved
    long presents_ = 0;

    Key queue_[queueCapacity];
    int clickAt_[queueCapacity][2];  // the pixel of a click in the queue's slot of the same index
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    bool clicksWanted_ = false;
    bool clicked_ = false;  // a click has been polled, on pixel (clickX_, clickY_)
    int clickX_ = 0, clickY_ = 0;

    const Nanos start_;
    Nanos deadline_ = 0;   // the next frame: pump the events and present
    Nanos presentAt_ = 0;  // the earliest frame that presents, after a slow presentation
    Nanos lastCheck_ = 0;  // when the poll countdown last read the clock
    long countdown_ = 1;
    long countdownSet_ = 1;
    Nanos titleResetAt_ = 0;
    char title_[256] = "VIRN";  // the title shown, rebuilt at frame deadlines without allocating

    WindowHooks hooks_;
    ArenaView view_;
    bool pointerOver_ = false;  // over the arena, at (pointerX_, pointerY_) in screen coordinates
    int pointerX_ = 0, pointerY_ = 0;
    bool dragging_ = false;
    int dragX_ = 0, dragY_ = 0;  // where the drag began
    ArenaView dragStart_;
    bool clickPending_ = false;  // the left button is down and has not dragged
    int pressX_ = 0, pressY_ = 0;  // the pixel it went down on

    AntMark marks_[maxAntMarks];  // the ants as last read, drawn from zoom minMarkedFactor up
    AntMark incoming_[maxAntMarks];
    int markCount_ = 0;
    SDL_Rect outerFrames_[maxAntMarks], innerFrames_[maxAntMarks];
    SDL_Rect wedges_[maxAntMarks * maxWedgeSpans];
    int followed_ = 0;  // the number of the ant the view follows, 0 for none

    MoveRate rate_;
    Nanos rateAt_ = 0;     // when the title's measured speed is next taken
    double shownRate_ = -1;  // the measured speed the title shows, -1 while there is none
    std::int32_t measuredDelay_ = 0;  // the step delay the measure is of
    int progressShown_ = -1;  // the percent in the title, -1 for none
    Nanos progressAt_ = 0;    // the earliest time the title may change again
};

SdlPlatform::SdlPlatform(Screen& screen) : WindowPlatform(screen), start_(steadyNow()) {
    for (int i = 0; i < 256; ++i) colours_[i] = 0xFF000000u | vgaPalette[i & 15];
    lastCheck_ = start_;
}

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
    view_ = wholeView(viewArea());
    dragging_ = false;
    clickPending_ = false;
    followed_ = 0;
    pointerOver_ = false;  // its position was in the old mode's pixels; the next motion tells
    updateScaling();
    shown_.assign(std::size_t(width) * std::size_t(height), 0);
    dirty_ = true;
    render();
    return true;
}

// Whole-number scaling, centred, black around the picture; a window smaller than the mode (a
// large mode on a small desktop) scales down smoothly instead (thin lines stay faintly visible), so that no part is cut off.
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
    if (displayLost) {
        // Nothing of the window can be reached any more; the process is about to end.
        sdlActive_ = false;
        count_ = 0;
        return;
    }
    if (window_) SDL_StopTextInput();
    destroyWindow();
    SDL_Quit();
    sdlActive_ = false;
    count_ = 0;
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
    const bool redraw = dirty_ || restage_;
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
    restage_ = false;
    ++presents_;
}

// A frame deadline: take in the events and where the ants are, keep the followed one in view,
// present what changed, and put the title back in time. Presenting costs what the display makes it
// cost (milliseconds on a display without a graphics card), so at frame deadlines the picture is
// presented only when the last presentation took at most a fortieth of the time since; the events
// are taken in at every deadline all the same.
void SdlPlatform::frame(Nanos now) {
    pumpEvents();
    readAnts();
    followAnt();
    measureSpeed(now);
    if (now >= presentAt_) {
        render();
        const Nanos done = steadyNow();
        presentAt_ = done + std::clamp<Nanos>(39 * (done - now) - frameNanos, 0, maxPresentGapNanos);
    }
    if (titleResetAt_ != 0 && now >= titleResetAt_) {
        titleResetAt_ = 0;
        title_[0] = 0;  // whatever the title now shows, the next one differs
    }
    updateTitle();
    deadline_ = now + frameNanos;
}

// The arena zoomed: the view's part of the screen scaled by whole factors with nearest-neighbour
// sampling, cut to the area, and the text rows drawn on top unscaled.
void SdlPlatform::drawView() {
    if (view_.factor == 1) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        return;
    }
    const ViewArea area = viewArea();
    const SDL_Rect source{view_.left, view_.top, shownWidth(view_, area), shownHeight(view_, area)};
    const SDL_Rect target{area.x, area.y, source.w * view_.factor, source.h * view_.factor};
    const SDL_Rect clip{area.x, area.y, area.width, area.height};
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_RenderCopy(renderer_, texture_, &source, &target);
    drawAntMarks(area);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const SDL_Rect rows{0, 0, screen().width(), std::min(textRowsHeight, screen().height())};
    SDL_RenderCopy(renderer_, texture_, &rows, &rows);
}

// The texture holds the whole screen whatever the view, so a new view is only drawn again.
void SdlPlatform::setView(const ArenaView& view) {
    if (view == view_) return;
    view_ = view;
    restage_ = true;
}

// Over the zoomed picture, never into the screen's pixels: each ant's block framed by a ring in
// the mark colour inside a black one, both around the block so that the cell's own colour still
// shows, and the half of the block the ant faces filled by a wedge in the mark colour.
void SdlPlatform::drawAntMarks(const ViewArea& area) {
    if (view_.factor < minMarkedFactor) return;
    const int f = view_.factor;
    int frames = 0, wedges = 0;
    for (int i = 0; i < markCount_; ++i) {
        int left = 0, top = 0;
        if (!blockAt(view_, area, marks_[i].x, marks_[i].y, left, top)) continue;
        outerFrames_[frames] = {left - 2, top - 2, f + 4, f + 4};
        innerFrames_[frames] = {left - 1, top - 1, f + 2, f + 2};
        ++frames;
        Span spans[maxWedgeSpans];
        const int n = headingWedge(f, marks_[i].heading, spans);
        for (int k = 0; k < n; ++k)
            wedges_[wedges++] = {left + spans[k].x, top + spans[k].y, spans[k].width, spans[k].height};
    }
    if (frames == 0) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderDrawRects(renderer_, outerFrames_, frames);
    SDL_SetRenderDrawColor(renderer_, markRed, markGreen, markBlue, 255);
    SDL_RenderDrawRects(renderer_, innerFrames_, frames);
    SDL_RenderFillRects(renderer_, wedges_, wedges);
}

// The ants as the program has them now; the picture is drawn again when their marks show and moved.
void SdlPlatform::readAnts() {
    const int count = hooks_.ants ? std::clamp(hooks_.ants(incoming_, maxAntMarks), 0, maxAntMarks) : 0;
    if (count == markCount_ && std::equal(incoming_, incoming_ + count, marks_)) return;
    std::copy(incoming_, incoming_ + count, marks_);
    if (view_.factor >= minMarkedFactor && (count > 0 || markCount_ > 0)) restage_ = true;
    markCount_ = count;
}

// A right click: the end of following, or following the ant nearest the pointer.
void SdlPlatform::toggleFollowing() {
    if (followed_ != 0) {
        followed_ = 0;
        return;
    }
    readAnts();
    if (!pointerOver_ || markCount_ == 0) return;
    int x = 0, y = 0;
    pixelUnder(view_, viewArea(), pointerX_, pointerY_, x, y);
    followed_ = nearestAnt(marks_, markCount_, x, y) + 1;
    followAnt();
}

// The followed ant in the middle of the view while it is zoomed; following ends with its run.
void SdlPlatform::followAnt() {
    if (followed_ == 0) return;
    if (followed_ > markCount_) {
        followed_ = 0;
        return;
    }
    const AntMark& ant = marks_[followed_ - 1];
    if (view_.factor > 1) setView(centredOn(view_, viewArea(), ant.x, ant.y));
}

// The measured speed into the title four times a second, from a sample of the count each frame.
// A new step delay (a speed key, the end of a fast replay) starts the measure afresh, so that the
// figure beside it is its own.
void SdlPlatform::measureSpeed(Nanos now) {
    if (!hooks_.moves) return;
    const std::int32_t delay = hooks_.stepDelay ? hooks_.stepDelay() : 0;
    if (delay != measuredDelay_) {
        measuredDelay_ = delay;
        rate_.clear();
        shownRate_ = -1;
        rateAt_ = 0;
    }
    rate_.sample(now, hooks_.moves());
    if (now < rateAt_) return;
    rateAt_ = now + rateShownNanos;
    double rate = 0;
    shownRate_ = rate_.perSecond(rate) ? rate : -1;
}

// The step delay in force and the moves a second measured ("delay 128: 20.6 k moves/s", "full
// speed, 188 M moves/s"), only the delay while too little has been measured; without a count of
// moves, the speed the delay would give. Returns the characters written.
int SdlPlatform::printSpeed(char* title, std::size_t size) {
    if (!hooks_.stepDelay) return 0;
    const std::int32_t delay = hooks_.stepDelay();
    if (!hooks_.moves) {
        const double moves = delay > 0 ? 1.0 / (double(delay) * stepDelayUnitSeconds) : 0;
        if (delay <= 0) return std::snprintf(title, size, "  full speed");
        if (moves >= 1e6) return std::snprintf(title, size, "  %.1f M moves/s", moves / 1e6);
        if (moves >= 1e3) return std::snprintf(title, size, "  %.1f k moves/s", moves / 1e3);
        return std::snprintf(title, size, "  %.0f moves/s", moves);
    }
    const int used = delay <= 0 ? std::snprintf(title, size, "  full speed")
                                : std::snprintf(title, size, "  delay %d", int(delay));
    if (shownRate_ < 0 || used < 0 || std::size_t(used) >= size) return used;
    char rate[32];
    formatRate(shownRate_, rate, sizeof rate);
    return used + std::snprintf(title + used, size - std::size_t(used), "%s %s moves/s", delay <= 0 ? "," : ":", rate);
}

// "VIRN", the share of a long replay, the pixel under the pointer with the zoom, the ant followed,
// a proven highway, and the speed.
void SdlPlatform::updateTitle() {
    if (!window_ || titleResetAt_ != 0) return;
    char title[sizeof title_];
    int used = std::snprintf(title, sizeof title, "VIRN");
    if (progressShown_ >= 0)
        used += std::snprintf(title + used, sizeof title - std::size_t(used), " - replaying history %d%%", progressShown_);
    if (pointerOver_) {
        int x = 0, y = 0;
        pixelUnder(view_, viewArea(), pointerX_, pointerY_, x, y);
        used += std::snprintf(title + used, sizeof title - std::size_t(used), "  x %d y %d colour %d  zoom %dx", x,
                              y, screen().pixel(x, y), view_.factor);
    }
    if (followed_ != 0) used += std::snprintf(title + used, sizeof title - std::size_t(used), "  following ant %d", followed_);
    if (const char* note = hooks_.highwayNote ? hooks_.highwayNote() : ""; *note)
        used += std::snprintf(title + used, sizeof title - std::size_t(used), "  %s", note);
    printSpeed(title + used, sizeof title - std::size_t(used));
    if (std::strcmp(title, title_) == 0) return;
    std::memcpy(title_, title, sizeof title_);
    SDL_SetWindowTitle(window_, title_);
}

// ---- keyboard -------------------------------------------------------------------------------

Key SdlPlatform::readKey() {
    if (displayLost) throw Failure{failDisplayLost, locDisplayLost};
    if (--countdown_ <= 0) checkClock();
    if (count_ == 0) return Key{};
    Key key = queue_[head_];
    if (key == Key::click) {
        clicked_ = true;
        clickX_ = clickAt_[head_][0];
        clickY_ = clickAt_[head_][1];
    }
    head_ = (head_ + 1) % queueCapacity;
    --count_;
    return key;
}

// The poll countdown ran out: read the clock, and size the next countdown from the rate of polls
// just seen so that the clock is read about four times a frame whatever the loop's speed.
void SdlPlatform::checkClock() {
    const Nanos now = steadyNow();
    const Nanos elapsed = now - lastCheck_;
    if (elapsed > 0) {
        double next = double(countdownSet_) * double(frameNanos) / (4.0 * double(elapsed));
        countdownSet_ = std::clamp(long(next), 1L, maxCountdown);
    } else {
        countdownSet_ = std::min(countdownSet_ * 2, maxCountdown);
    }
    countdown_ = countdownSet_;
    lastCheck_ = now;
    if (now >= deadline_) frame(now);
}

void SdlPlatform::push(Key key) {
    if (key.isClose() && count_ > 0 && queue_[(head_ + count_ - 1) % queueCapacity].isClose())
        return;  // the close button sends a window close and a quit: one request
    if (count_ == queueCapacity) return;
    queue_[(head_ + count_) % queueCapacity] = key;
    ++count_;
}

void SdlPlatform::pushClick(int x, int y) {
    if (!clicksWanted_ || count_ == queueCapacity) return;
    const std::size_t slot = (head_ + count_) % queueCapacity;
    clickAt_[slot][0] = x;
    clickAt_[slot][1] = y;
    push(Key::click);
}

// When the dialogue stops asking, the clicks still queued go, the other keys keep their order.
void SdlPlatform::wantClicks(bool wanted) {
    clicksWanted_ = wanted;
    clickPending_ = clickPending_ && wanted;
    if (wanted) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Key key = queue_[(head_ + i) % queueCapacity];
        if (!(key == Key::click)) queue_[(head_ + kept++) % queueCapacity] = key;
    }
    count_ = kept;
}

bool SdlPlatform::lastClick(int& x, int& y) {
    if (!clicked_) return false;
    x = clickX_;
    y = clickY_;
    return true;
}

// Each character of the text becomes one key: ASCII as it is, and a letter beyond it as its
// Latin-1 code when the font draws it. Others cannot be shown or typed, so they are refused here
// whole rather than reaching a name as some of their bytes.
void SdlPlatform::pushTypedText(const char* utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        const int extra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : 0;
        std::uint32_t code = extra == 0 ? *p : *p & (0x3F >> extra);
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) code = (code << 6) | (*p & 0x3F);
        if (code >= 32 && code <= 126) push(Key::character(char(code)));
        else if (code >= 160 && code <= 255 && fontDraws(static_cast<unsigned char>(code)))
            push(Key::character(char(code)));
    }
}

void SdlPlatform::pumpEvents() {
    if (!sdlActive_ || displayLost) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
}

void SdlPlatform::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            push(Key::closeRequest());
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) push(Key::closeRequest());
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                event.window.event == SDL_WINDOWEVENT_RESIZED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_RESTORED)
                dirty_ = true;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateScaling();
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) pointerOver_ = false;
            break;
        case SDL_TEXTINPUT:
            // Typed characters come only from here, so keyboard layouts work and nothing arrives
            // twice.
            pushTypedText(event.text.text);
            break;
        case SDL_KEYDOWN:
            handleKeyDown(event.key);
            break;
        // The mouse is the view's, but for the left clicks that the dialogue asks for.
        case SDL_MOUSEMOTION:
            pointerMoved(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEWHEEL:
            if (pointerOver_) {
                const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                setView(zoomedAbout(view_, viewArea(), pointerX_, pointerY_, steps));
            }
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
            if (alt) {
                if (!repeat) toggleFullscreen();
            } else if (!repeat) {
                push(Key::enter);
            }
            return;
        case SDLK_F11:
            if (!repeat) toggleFullscreen();
            return;
        case SDLK_F12:
            if (!repeat) saveScreenshot();
            return;
        case SDLK_F4:
            if (alt) {
                if (!repeat) push(Key::closeRequest());
                return;
            }
            break;
        case SDLK_BACKSPACE: push(Key::backspace); return;
        case SDLK_ESCAPE:
            if (!repeat) push(Key::escape);
            return;
        default: break;
    }
    Key k = scanKeyOf(key.keysym, repeat);
    if (k.none()) k = controlKeyOf(key.keysym, repeat);
    if (!k.none()) push(k);
}

// A double click or the middle button shows the whole picture again; the left button drags and
// clicks; the right one starts and ends following an ant. Each of them but a plain left click
// ends following.
void SdlPlatform::handleMouseButton(const SDL_MouseButtonEvent& button) {
    pointerMoved(button.x, button.y);
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    if (button.button == SDL_BUTTON_MIDDLE && down) {
        followed_ = 0;
        setView(wholeView(viewArea()));
    } else if (button.button == SDL_BUTTON_RIGHT && down) {
        toggleFollowing();
    } else if (button.button == SDL_BUTTON_LEFT) {
        handleLeftButton(button);
    }
}

// A press and a release on the same pixel with no drag between is a click, queued while the
// dialogue asks for clicks; the second press of a double click is none.
void SdlPlatform::handleLeftButton(const SDL_MouseButtonEvent& button) {
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    const bool twice = down && button.clicks >= 2;
    int x = 0, y = 0;
    const bool onPicture = pixelAt(button.x, button.y, x, y);
    if (!down && clickPending_ && onPicture && x == pressX_ && y == pressY_) pushClick(x, y);
    clickPending_ = down && !twice && onPicture && clicksWanted_;
    pressX_ = x;
    pressY_ = y;
    dragging_ = down && !twice;
    if (twice) {
        followed_ = 0;
        setView(wholeView(viewArea()));
    }
    dragX_ = button.x;
    dragY_ = button.y;
    dragStart_ = view_;
}

// The screen pixel shown at the window point (x, y): through the view over the arena, as it is
// over the text rows; false off the picture.
bool SdlPlatform::pixelAt(int x, int y, int& pixelX, int& pixelY) {
    if (x < 0 || y < 0 || x >= screen().width() || y >= screen().height()) return false;
    pixelX = x;
    pixelY = y;
    if (overArea(viewArea(), x, y)) pixelUnder(view_, viewArea(), x, y, pixelX, pixelY);
    return true;
}

// Mouse coordinates arrive in screen coordinates: the renderer's logical size converts them. A
// drag that moves the pointer ends following an ant and is no click.
void SdlPlatform::pointerMoved(int x, int y) {
    pointerX_ = x;
    pointerY_ = y;
    pointerOver_ = overArea(viewArea(), x, y);
    if (!dragging_) return;
    if (x != dragX_ || y != dragY_) followed_ = 0;
    const ArenaView dragged = draggedBy(dragStart_, viewArea(), x - dragX_, y - dragY_);
    int pixelX = 0, pixelY = 0;
    if (!(dragged == view_) || !pixelAt(x, y, pixelX, pixelY) || pixelX != pressX_ || pixelY != pressY_)
        clickPending_ = false;
    setView(dragged);
}

bool SdlPlatform::keyWaiting() {
    const Nanos now = steadyNow();
    if (now >= deadline_) frame(now);
    else pumpEvents();
    return count_ > 0 || displayLost;  // the next poll reports the loss
}

// ---- window keys ----------------------------------------------------------------------------

void SdlPlatform::toggleFullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
}

void SdlPlatform::showTitle(const std::string& text) {
    if (!window_) return;
    SDL_SetWindowTitle(window_, text.c_str());
    titleResetAt_ = steadyNow() + titleNanos;
}

// The share in whole percent, at most four times a second so that the title costs nothing; the
// plain title comes back when the task ends.
void SdlPlatform::showProgress(double share) {
    if (!window_) return;
    if (share < 0) {
        if (progressShown_ < 0) return;
        progressShown_ = -1;
        updateTitle();
        return;
    }
    const int percent = int(std::clamp(share, 0.0, 1.0) * 100);
    const Nanos now = steadyNow();
    if (percent == progressShown_ || now < progressAt_) return;
    progressShown_ = percent;
    progressAt_ = now + nanosPerSecond / 4;
    updateTitle();
}

// The whole screen as an indexed picture in the current folder, named after the date and time.
// The name is taken by creating the file exclusively, so an existing file is never replaced.
void SdlPlatform::saveScreenshot() {
    std::string name;
    const int failure = createDatedFile("virn-%Y%m%d-%H%M%S", ".png", name);
    if (failure == EEXIST) {
        showTitle("VIRN - picture not saved: too many pictures this second");
        return;
    }
    if (failure != 0) {
        showTitle("VIRN - picture not saved: " + name + ": " + std::strerror(failure));
        return;
    }
    std::string error;
    const std::vector<PngText> texts = hooks_.pictureTexts ? hooks_.pictureTexts() : std::vector<PngText>{};
    if (writeIndexedPng(screen(), name, error, texts)) {
        showTitle("VIRN - saved " + name);
    } else {
        ::unlink(name.c_str());
        showTitle("VIRN - picture not saved: " + error);
    }
}

// ---- waits ----------------------------------------------------------------------------------

void SdlPlatform::pause(double seconds) {
    render();
    const Nanos end = steadyNow() + Nanos(std::max(seconds, 0.0) * double(nanosPerSecond));
    for (;;) {
        Nanos now = steadyNow();
        if (count_ > 0 || pendingSignal != 0 || !sdlActive_ || displayLost) break;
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
    lastCheck_ = steadyNow();  // the poll rate is measured from here, not across the pause
}

// Spins on the clock for short waits and sleeps for long ones; a wait that spans frame deadlines
// pumps and presents at each, and even a long run of short waits pumps at frame rate. A key taken
// in at a frame ends the wait, and the caller's remaining ones, so it is seen within a frame.
bool SdlPlatform::stepDelay(std::int32_t units) {
    if (units <= 0) return count_ > 0;
    Nanos now = steadyNow();
    const Nanos end = now + Nanos(double(units) * delayUnitNanos);
    for (;;) {
        if (now >= deadline_) frame(now);
        // A signal or the loss of the display is raised at the next poll.
        if (count_ > 0 || pendingSignal != 0 || displayLost || !sdlActive_) return true;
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

}  // namespace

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
