// A browser's keyboard events as the program's keys: the page's counterpart of the window's key
// tables. Pure: it names the keys as a browser's KeyboardEvent does, and calls nothing.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace virn {

// What a keydown event carries: its `key` (the typed character, or the key's name such as
// "ArrowUp", "F1", "Dead") and its modifiers.
struct BrowserKey {
    std::string_view key;
    bool alt = false, ctrl = false, meta = false, repeat = false;
};

// What a key press does: give the dialogue a key, or the key's text (KeyQueue::pushText makes its
// keys), or one of the window's own actions, or nothing.
struct KeyAction {
    enum Kind { nothing, key, text, fullScreen, picture } kind = nothing;
    Key k;
    bool operator==(const KeyAction&) const = default;
};

// The window's keys (F11 and Alt+Enter full screen, F12 the picture) are its own; the close
// request comes from Alt+F4 where the browser lets it through. Every other key that a polled
// keyboard would give reaches the dialogue: typed characters (as text), Enter, Backspace, Escape,
// Tab, Ctrl with a letter,
// the cursor block and F1 to F10. Cursor keys and Backspace keep their auto-repeat; the rest do not.
KeyAction actionOf(const BrowserKey& event);

}  // namespace virn
