// The web page's platform. The program runs on the browser's one thread: at frame deadlines (about
// 60 a second, found with the same cheap poll countdown as the window's) it takes in the events the
// page's script queued, draws what changed into the canvas, and gives the browser its turn through
// Asyncify, which suspends the whole call stack and resumes it where it was. Pauses sleep the same
// way. The page's script (page.js) and its bridge (page_library.js) hold what must be JavaScript.
//
// The key queue, the title and the view as the mouse moves it are the window's own (key_queue.h,
// window_title.h, window_view.h); the picture through the view is drawn in software
// (view_picture.h), for the canvas takes bytes.
//
// Sections: the bridge's functions; the platform class (modes and presentation, the title, events
// with the keys and the mouse, files, waits); the exports the page calls; the factory.
#include "platform/web/web_platform.h"

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/browser_keys.h"
#include "platform/files.h"
#include "platform/history_link.h"
#include "platform/key_queue.h"
#include "platform/frame_pacing.h"
#include "platform/png_writer.h"
#include "platform/view_picture.h"
#include "platform/window_title.h"
#include "platform/window_view.h"

// The bridge to the page (platform/web/page_library.js).
extern "C" {
void virn_page_set_size(int width, int height);
void virn_page_draw(const void* pixels, int width, int firstRow, int rows);
int virn_page_next_event(void* event);
void virn_page_set_title(const char* title);
void virn_page_download(const char* path, const char* name);
void virn_page_pick_file(const char* accept);
void virn_page_full_screen();
void virn_page_yield();
int virn_page_link(char* text, int capacity);
void virn_page_ended();
}

namespace virn {

namespace {

constexpr double delayUnitNanos = stepDelayUnitSeconds * 1e9;
constexpr const char* folder = "/home/web_user";  // the page's own files, for this visit
constexpr std::size_t maxLinkedBytes = 64u << 20;  // far more than the largest history

Nanos now() { return Nanos(emscripten_get_now() * 1e6); }

// One event as the page's script queues it (page_library.js writes these fields).
struct PageEvent {
    enum Kind : std::int32_t { none, keyDown, pointerMove, buttonDown, buttonUp, wheel, pointerLeave, redraw };
    std::int32_t kind = none;
    std::int32_t x = 0, y = 0;    // canvas pixels
    std::int32_t button = 0;      // 0 left, 1 middle, 2 right; the wheel's steps, away from the user positive
    std::int32_t clicks = 0;      // the press's count in a double click
    std::int32_t modifiers = 0;   // 1 Alt, 2 Ctrl, 4 Meta, 8 a repeat
    char key[32] = {};            // the keydown's key, in UTF-8
};

// A file name that the name prompt takes as it is: letters, digits and . - _ + kept, anything else
// (a comma would end the answer, a blank would be trimmed) made _, at most `room` characters with
// its extension kept.
std::string typeableName(std::string name, std::size_t room) {
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_' || c == '+';
        if (!plain) c = '_';
    }
    if (name.empty() || name[0] == '.') name = "file" + name;
    if (name.size() > room) {
        const std::size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot).substr(0, room / 2);
        name = name.substr(0, room - extension.size()) + extension;
    }
    return name;
}

class PagePlatform final : public WebPlatform {
public:
    explicit PagePlatform(Screen& screen);

    bool setMode(int width, int height) override;
    void closeDisplay() override { open_ = false; }
    bool keyWaiting() override;
    void pause(double seconds) override;
    bool stepDelay(std::int32_t units) override;
    long quietPolls() override { return keys_.empty() && pendingSignal == 0 ? polls_.quietPolls() : 0; }
    void skipPolls(long polls) override { polls_.skip(polls); }
    void showProgress(double share) override;
    void present() override { render(); }
    double clock() override { return double(now() - start_) / double(nanosPerSecond); }
    std::uint64_t timeOfDaySeed() override;
    void wantClicks(bool wanted) override;
    bool lastClick(int& x, int& y) override { return keys_.lastClick(x, y); }
    void offerFiles(const char* accept) override;
    void fileWritten(const std::string& path) override;

    void setHooks(WindowHooks hooks) override;
    std::string linkedHistoryFile() override;
    void ended() override { virn_page_ended(); }

    // From the page: a file the user picked or dropped, and the link of the history as it stands.
    void fileArrived(const char* name, const std::uint8_t* bytes, std::size_t size);
    const char* historyLink();

protected:
    Key readKey() override;

private:
    void checkClock();
    void frame(Nanos at);
    void pumpEvents();
    void handleEvent(const PageEvent& event);
    void handleKey(const PageEvent& event);
    void handleButton(const PageEvent& event);
    void typeName(const std::string& name);
    void render();
    void saveScreenshot();
    void showMessage(const std::string& text);
    void updateTitle();

    Screen& screen_;
    bool open_ = true;
    std::uint32_t colours_[256];
    std::vector<std::uint32_t> canvas_;  // the picture as drawn into the canvas
    std::vector<std::uint8_t> shown_;    // the pixels as last drawn
    std::uint64_t shownChange_ = ~std::uint64_t(0);
    bool dirty_ = true;  // the whole picture is to be drawn again

    KeyQueue keys_;
    const Nanos start_;
    Nanos deadline_ = 0, presentAt_ = 0;
    Nanos delayEnd_ = 0;  // where the schedule of step delays has come to
    PollCountdown polls_;

    WindowHooks hooks_;
    WindowTitle title_;
    TitleSpeed speed_;
    WindowView view_;
    std::unique_ptr<MarkShapes> marks_ = std::make_unique<MarkShapes>();

    bool offering_ = false;    // a load asks for a file name
    std::string arrivedName_;  // a file that came while no load asked, for the next one
    std::string link_;
};

PagePlatform* thePlatform = nullptr;

PagePlatform::PagePlatform(Screen& screen) : WebPlatform(screen), screen_(screen), start_(now()) {
    canvasColours(colours_);
    polls_.restart(start_);
    ::mkdir(folder, 0777);
    if (::chdir(folder) != 0) std::fprintf(stderr, "virn: the page's folder %s: %s\n", folder, std::strerror(errno));
}

// ---- modes and presentation ------------------------------------------------------------------

bool PagePlatform::setMode(int width, int height) {
    if (!open_ || width <= 0 || height <= 0) return false;
    virn_page_set_size(width, height);
    canvas_.assign(std::size_t(width) * std::size_t(height), 0);
    shown_.assign(std::size_t(width) * std::size_t(height), 0);
    screen_.setSize(width, height);
    view_.reset(width, height);
    dirty_ = true;
    render();
    return true;
}

// Draws only what is new: at the whole view the rows that differ from those last drawn, zoomed the
// whole picture when anything changed.
void PagePlatform::render() {
    const Screen& s = screen_;
    const std::size_t size = std::size_t(s.width()) * std::size_t(s.height());
    if (!open_ || size == 0 || size != shown_.size()) return;
    const bool redraw = dirty_ || view_.moved();
    if (!redraw && s.changeCount() == shownChange_) return;
    shownChange_ = s.changeCount();
    const int width = s.width();
    auto rowDiffers = [&](int y) {
        return std::memcmp(shown_.data() + std::size_t(y) * width, s.pixels() + std::size_t(y) * width, std::size_t(width)) != 0;
    };
    int first = 0, last = s.height() - 1;
    if (!redraw) {
        while (first < s.height() && !rowDiffers(first)) ++first;
        while (last > first && !rowDiffers(last)) --last;
        if (first > last) return;
    }
    if (view_.view() == wholeView(view_.area())) {
        drawRows(s, colours_, canvas_.data(), first, last);
    } else {
        view_.markShapes(*marks_);
        drawView(s, view_.view(), *marks_, colours_, canvas_.data());
        first = 0, last = s.height() - 1;
    }
    std::memcpy(shown_.data(), s.pixels(), size);
    virn_page_draw(canvas_.data() + std::size_t(first) * width, width, first, last - first + 1);
    dirty_ = false;
    view_.drawn();
}

// A frame deadline: what the page queued, where the ants are, the picture, the title, and then
// the browser's turn, after which whatever came meanwhile is taken in too. Drawing is skipped at
// frames that come sooner than forty times the last drawing's cost.
void PagePlatform::frame(Nanos at) {
    pumpEvents();
    followProgram(hooks_, view_, speed_, at);
    if (at >= presentAt_) {
        render();
        const Nanos done = now();
        presentAt_ = nextPresentAt(at, done);
    }
    updateTitle();
    virn_page_yield();
    pumpEvents();
    deadline_ = now() + frameNanos;
}

void PagePlatform::setHooks(WindowHooks hooks) {
    hooks_ = std::move(hooks);
    view_.setAntSource(hooks_.ants);
}

// ---- the title -------------------------------------------------------------------------------

// What the window's title shows, as the page's title and the line above the canvas.
void PagePlatform::updateTitle() {
    const TitleParts parts = titleParts(hooks_, title_, view_, speed_, screen());
    if (const char* text = title_.update(parts, now())) virn_page_set_title(text);
}

void PagePlatform::showMessage(const std::string& text) {
    virn_page_set_title(text.c_str());
    title_.messageShown(now());
}

void PagePlatform::showProgress(double share) {
    if (title_.noteProgress(share, now())) updateTitle();
}

// ---- events ----------------------------------------------------------------------------------

Key PagePlatform::readKey() {
    if (polls_.due()) checkClock();
    return keys_.pop();
}

void PagePlatform::checkClock() {
    const Nanos at = now();
    polls_.look(at);
    if (at >= deadline_) frame(at);
}

void PagePlatform::wantClicks(bool wanted) {
    keys_.wantClicks(wanted);
    if (!wanted) view_.dropPendingClick();
}

void PagePlatform::pumpEvents() {
    PageEvent event;
    while (virn_page_next_event(&event)) handleEvent(event);
}

void PagePlatform::handleEvent(const PageEvent& event) {
    switch (event.kind) {
        case PageEvent::keyDown: handleKey(event); break;
        case PageEvent::pointerMove: view_.pointerMoved(event.x, event.y); break;
        case PageEvent::buttonDown:
        case PageEvent::buttonUp: handleButton(event); break;
        case PageEvent::wheel:
            view_.pointerMoved(event.x, event.y);
            view_.wheel(event.button);
            break;
        case PageEvent::pointerLeave: view_.pointerLeft(); break;
        case PageEvent::redraw: dirty_ = true; break;
        default: break;
    }
}

void PagePlatform::handleKey(const PageEvent& event) {
    const BrowserKey key{std::string_view(event.key, strnlen(event.key, sizeof event.key)), (event.modifiers & 1) != 0,
                         (event.modifiers & 2) != 0, (event.modifiers & 4) != 0, (event.modifiers & 8) != 0};
    const KeyAction action = actionOf(key);
    switch (action.kind) {
        case KeyAction::key: keys_.push(action.k); break;
        case KeyAction::text: keys_.pushText(std::string(key.key).c_str()); break;
        case KeyAction::fullScreen: virn_page_full_screen(); break;
        case KeyAction::picture: saveScreenshot(); break;
        case KeyAction::nothing: break;
    }
}

// The page's buttons: 0 left, 1 middle, 2 right, others at the side.
void PagePlatform::handleButton(const PageEvent& event) {
    const MouseButton which = event.button == 0   ? MouseButton::left
                              : event.button == 1 ? MouseButton::middle
                              : event.button == 2 ? MouseButton::right
                                                  : MouseButton::other;
    int x = 0, y = 0;
    if (view_.button(which, event.kind == PageEvent::buttonDown, event.clicks, event.x, event.y, keys_.clicksWanted(),
                     x, y))
        keys_.pushClick(x, y);
}

bool PagePlatform::keyWaiting() {
    const Nanos at = now();
    if (at >= deadline_) frame(at);
    return !keys_.empty();
}

// ---- files -----------------------------------------------------------------------------------

// While a load asks for a name the page opens its file picker (the key that chose the load lets
// it); a file that arrived earlier is the answer at once.
void PagePlatform::offerFiles(const char* accept) {
    offering_ = accept != nullptr;
    if (!offering_) return;
    if (!arrivedName_.empty()) {
        typeName(arrivedName_);
        arrivedName_.clear();
        return;
    }
    virn_page_pick_file(accept);
}

void PagePlatform::typeName(const std::string& name) {
    for (char c : name) keys_.push(Key::character(c));
    keys_.push(Key::enter);
}

void PagePlatform::fileArrived(const char* name, const std::uint8_t* bytes, std::size_t size) {
    // The longest load prompt ends at column 41; the answer may not reach the row's last column.
    const std::size_t room = std::size_t(std::max(screen_.textColumns() - 42, 12));
    const std::string stored = typeableName(name, room);
    SaveFile file;
    if (!file.open(stored)) return;
    file.write(std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (!file.commit()) return;
    if (offering_) typeName(stored);
    else arrivedName_ = stored;
}

// The download keeps the file's own name, without the folder.
void PagePlatform::fileWritten(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    virn_page_download(path.c_str(), path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

// F12: the whole screen as a picture that carries its history, downloaded.
void PagePlatform::saveScreenshot() {
    std::string name;
    if (createDatedFile("virn-%Y%m%d-%H%M%S", ".png", name) != 0) {
        showMessage("VIRN - picture not saved: " + name);
        return;
    }
    std::string error;
    const std::vector<PngText> texts = hooks_.pictureTexts ? hooks_.pictureTexts() : std::vector<PngText>{};
    if (writeIndexedPng(screen_, name, error, texts)) {
        virn_page_download(name.c_str(), name.c_str());
        showMessage("VIRN - saved " + name);
    } else {
        showMessage("VIRN - picture not saved: " + error);
    }
    ::unlink(name.c_str());
}

std::string PagePlatform::linkedHistoryFile() {
    std::vector<char> text(std::size_t(virn_page_link(nullptr, 0)) + 1);
    if (text.size() <= 1) return {};
    virn_page_link(text.data(), int(text.size()));
    const std::string name = "link.vrn";
    ::unlink(name.c_str());
    std::string bytes;
    if (!bytesOfLinkText(text.data(), bytes, maxLinkedBytes)) return name;
    SaveFile file;
    if (file.open(name)) {
        file.write(bytes);
        file.commit();
    }
    return name;
}

const char* PagePlatform::historyLink() {
    const std::string bytes = hooks_.historyBytes ? hooks_.historyBytes() : std::string();
    link_ = bytes.empty() ? std::string() : linkTextOf(bytes);
    return link_.c_str();
}

// ---- waits -----------------------------------------------------------------------------------

void PagePlatform::pause(double seconds) {
    render();
    const Nanos end = now() + Nanos(std::max(seconds, 0.0) * double(nanosPerSecond));
    for (;;) {
        const Nanos at = now();
        if (!keys_.empty() || pendingSignal != 0 || !open_) break;
        if (at >= end) {
            virn_page_yield();  // a pause of 0 still takes in what is waiting
            pumpEvents();
            break;
        }
        emscripten_sleep(unsigned(std::max<Nanos>(1, std::min(end - at, pauseSliceNanos) / 1'000'000)));
        frame(now());
    }
    polls_.restart(now());
}

// The waits keep to a schedule of their own: each ends a whole delay after the last one ended, not
// after it began, so that the browser's clock, which moves in steps of up to a tenth of a
// millisecond, still gives the delay's speed on average. A schedule more than a frame behind (after
// a pause, a slow frame) starts again from now. Short waits spin, long ones sleep; frame deadlines
// within a wait are kept, so a key ends the wait, and the caller's remaining ones, within a frame.
bool PagePlatform::stepDelay(std::int32_t units) {
    if (units <= 0) return !keys_.empty();
    Nanos at = now();
    if (delayEnd_ < at - frameNanos) delayEnd_ = at;
    delayEnd_ += Nanos(double(units) * delayUnitNanos);
    for (;;) {
        if (at >= deadline_) frame(at);
        if (!keys_.empty() || pendingSignal != 0 || !open_) return true;
        if (at >= delayEnd_) return false;
        if (delayEnd_ - at > 2'000'000)
            emscripten_sleep(unsigned(std::max<Nanos>(1, std::min(delayEnd_ - at, deadline_ - at) / 1'000'000)));
        at = now();
    }
}

std::uint64_t PagePlatform::timeOfDaySeed() {
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    std::uint64_t x = std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(wall).count()) ^ (std::uint64_t(now()) << 20);
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

std::unique_ptr<WebPlatform> createWebPlatform(Screen& screen) {
    auto platform = std::make_unique<PagePlatform>(screen);
    thePlatform = platform.get();
    return platform;
}

}  // namespace virn

// ---- what the page calls, between two of the program's steps --------------------------------

extern "C" {

// A file the user picked or dropped, `size` bytes at `bytes`.
EMSCRIPTEN_KEEPALIVE void virn_file_arrived(const char* name, const std::uint8_t* bytes, int size) {
    if (virn::thePlatform && size >= 0) virn::thePlatform->fileArrived(name, bytes, std::size_t(size));
}

// The text after "#h=" of a link to the history as it stands; "" while there is no run.
EMSCRIPTEN_KEEPALIVE const char* virn_history_link() {
    return virn::thePlatform ? virn::thePlatform->historyLink() : "";
}

}
