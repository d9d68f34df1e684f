// The window's queue of keys and clicks: what its events put in, in order, and what a poll takes
// out. Free of SDL, so that what reaches the dialogue is tested headless.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace virn {

class KeyQueue {
public:
    static constexpr std::size_t capacity = 256;

    // Puts a key at the back; a full queue drops it. A close request right behind another is one
    // request (the close button sends a window close and a quit).
    void push(Key key);
    // Each character of typed UTF-8 text becomes one key: ASCII as it is, a letter beyond it as
    // its Latin-1 code when the font draws it. Other characters cannot be shown or typed, so they
    // are refused whole rather than reaching a name as some of their bytes.
    void pushText(const char* utf8);
    // A left click on screen pixel (x, y), queued as Key::click only while clicks are wanted.
    void pushClick(int x, int y);
    // While not wanted, clicks are not queued and those still queued go; other keys keep their
    // order.
    void wantClicks(bool wanted);
    bool clicksWanted() const { return clicksWanted_; }

    bool empty() const { return count_ == 0; }
    // The key at the front, or no key; a click taken out becomes the last click.
    Key pop() {
        if (count_ == 0) return Key{};
        const Key key = keys_[head_];
        if (key == Key::click) {
            clicked_ = true;
            clickX_ = clickAt_[head_][0];
            clickY_ = clickAt_[head_][1];
        }
        head_ = (head_ + 1) % capacity;
        --count_;
        return key;
    }
    // The pixel of the click most recently taken out; false when none has been.
    bool lastClick(int& x, int& y) const;
    void clear() { count_ = 0; }

private:
    Key keys_[capacity];
    int clickAt_[capacity][2];  // the pixel of a click in the slot of the same index
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    bool clicksWanted_ = false;
    bool clicked_ = false;
    int clickX_ = 0, clickY_ = 0;
};

}  // namespace virn
