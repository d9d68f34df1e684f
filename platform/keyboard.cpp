// Key waits and the line prompts, shared by both platforms.
#include <csignal>
#include <string>

#include "platform/failure.h"
#include "platform/platform.h"

namespace virn {

volatile std::sig_atomic_t Platform::pendingSignal = 0;

void Platform::raisePendingSignal() {
    int code = pendingSignal;
    pendingSignal = 0;
    throw Failure{code, locSignal};
}

std::string Key::text() const {
    if (none()) return {};
    if (ch != 0) return std::string(1, ch);
    return std::string(1, '\0') + extended;
}

Key waitForKey(Platform& platform) {
    for (;;) {
        Key k = platform.pollKey();
        if (!k.none()) return k;
        platform.pause(1.0);
    }
}

namespace {

// The text cursor: the two lowest pixel rows of the cell, in colour 15, shown while waiting.
void showTextCursor(Screen& screen, bool visible, std::uint8_t saved[16]) {
    int x0 = (screen.cursorColumn() - 1) * Screen::cellWidth;
    int y0 = (screen.cursorRow() - 1) * Screen::cellHeight + Screen::cellHeight - 2;
    for (int i = 0; i < 16; ++i) {
        int x = x0 + i % 8, y = y0 + i / 8;
        if (visible) {
            saved[i] = std::uint8_t(screen.pixel(x, y));
            screen.setPixel(x, y, 15);
        } else {
            screen.setPixel(x, y, saved[i]);
        }
    }
    screen.touch();
}

// Waits for a key with the cursor shown. The cursor goes again however the wait ends, a signal
// raised by the poll included, so that the error screen drawn next keeps no trace of it.
Key waitShowingCursor(Platform& platform, std::uint8_t saved[16]) {
    Screen& screen = platform.screen();
    showTextCursor(screen, true, saved);
    try {
        Key k = platform.pollKey();
        while (k.none()) {
            platform.pause(1.0);
            k = platform.pollKey();
        }
        showTextCursor(screen, false, saved);
        return k;
    } catch (...) {
        showTextCursor(screen, false, saved);
        throw;
    }
}

// Printable ASCII; with `wide`, also the letters beyond ASCII that the font draws (codes 160 to
// 255, which are Latin-1).
bool typeable(unsigned char c, bool wide) {
    if (c >= 32 && c <= 126) return true;
    return wide && fontDraws(c);
}

std::string readTypedLine(Platform& platform, std::string_view prompt, bool wide) {
    Screen& screen = platform.screen();
    screen.print(prompt);
    std::string line;
    const int startRow = screen.cursorRow();
    const int startColumn = screen.cursorColumn();
    // The line stays on its row: typing stops one cell before the row's end.
    const std::size_t room = std::size_t(std::max(screen.textColumns() - startColumn, 0));
    std::uint8_t saved[16];
    for (;;) {
        const Key k = waitShowingCursor(platform, saved);
        if (k.isExtended()) continue;  // arrows and the close request are not part of a line
        if (k == Key::enter || k.ch == '\n') break;
        if (k == Key::backspace || k.ch == 127) {
            if (!line.empty()) {
                line.pop_back();
                screen.locate(startRow, startColumn + int(line.size()));
                screen.print(" ");
                screen.locate(startRow, startColumn + int(line.size()));
            }
            continue;
        }
        unsigned char c = static_cast<unsigned char>(k.ch);
        if (!typeable(c, wide) || line.size() >= room) continue;
        line.push_back(k.ch);
        screen.print(std::string_view(&k.ch, 1));
    }
    screen.locate(startRow, startColumn + int(line.size()));
    screen.printLine();
    return line;
}

}  // namespace

std::string rawLinePrompt(Platform& platform, std::string_view prompt) {
    return readTypedLine(platform, prompt, false);
}

std::string linePrompt(Platform& platform, std::string_view prompt) {
    return firstField(readTypedLine(platform, prompt, false));
}

std::string namePrompt(Platform& platform, std::string_view prompt) {
    return firstField(readTypedLine(platform, prompt, true));
}

std::string firstField(std::string line) {
    std::size_t comma = line.find(',');
    if (comma != std::string::npos) line.resize(comma);
    std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? std::string{} : line.substr(first);
}

}  // namespace virn
