// The SDL window's class, for sdl_platform.cpp, which implements it, and for the window's test
// hooks, its one friend, which read what it shows. Nothing outside platform/sdl includes this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/key_queue.h"
#include "platform/frame_pacing.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/window_title.h"
#include "platform/window_view.h"

namespace virn {

namespace sdltest {
struct Reach;
}

// The screen's palette indices shown through one streaming texture, SDL's events turned into the
// program's keys and the view's moves, pauses and step delays that keep the window responsive.
class SdlPlatform final : public WindowPlatform {
public:
    using Nanos = virn::Nanos;

    explicit SdlPlatform(Screen& screen);
    ~SdlPlatform() override { closeDisplay(); }

    bool setMode(int width, int height) override;
    void closeDisplay() override;
    bool keyWaiting() override;
    void pause(double seconds) override;
    bool stepDelay(std::int32_t units) override;
    long quietPolls() override { return keys_.empty() && pendingSignal == 0 ? polls_.quietPolls() : 0; }
    void skipPolls(long polls) override { polls_.skip(polls); }
    void showProgress(double share) override;
    void present() override { render(); }
    double clock() override;
    std::uint64_t timeOfDaySeed() override;
    void setHooks(WindowHooks hooks) override;
    void wantClicks(bool wanted) override;
    bool lastClick(int& x, int& y) override { return keys_.lastClick(x, y); }

protected:
    Key readKey() override;

private:
    friend struct sdltest::Reach;

    void checkClock();
    void frame(Nanos now);
    void pumpEvents();
    void handleEvent(const SDL_Event& event);
    void handleWindowEvent(const SDL_WindowEvent& event);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void handleMouseButton(const SDL_MouseButtonEvent& button);
    void render();
    void drawView();
    void drawAntMarks();
    void updateScaling();
    void toggleFullscreen();
    void saveScreenshot();
    void showMessage(const std::string& text);
    void updateTitle();
    void watchDisplay();
    void destroyWindow();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool sdlActive_ = true;

    std::uint32_t colours_[256];
    std::vector<std::uint8_t> shown_;  // the pixels as last presented
    std::uint64_t shownChange_ = ~std::uint64_t(0);
    bool dirty_ = true;  // exposed, resized or switched: present even if nothing changed
    long presents_ = 0;

    KeyQueue keys_;
    const Nanos start_;
    Nanos deadline_ = 0;   // the next frame: pump the events and present
    Nanos presentAt_ = 0;  // the earliest frame that presents, after a slow presentation
    PollCountdown polls_;

    WindowHooks hooks_;
    WindowTitle title_;
    TitleSpeed speed_;
    WindowView view_;
    MarkShapes marks_;
    SDL_Rect rects_[maxAntMarks * maxWedgeSpans];  // the marks' shapes as SDL draws them
};

}  // namespace virn
