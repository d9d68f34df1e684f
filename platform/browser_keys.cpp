// The browser's key names turned into the program's keys.
#include "platform/browser_keys.h"


namespace virn {

namespace {

struct NamedKey {
    std::string_view name;
    Key key;
    bool repeats;
};

// The keys that type nothing. With Num Lock off the keypad's keys carry these names too, so it is
// a second set of cursor keys, as in the window.
constexpr NamedKey namedKeys[] = {
    {"F1", Key::f1, false}, {"F2", Key::f2, false}, {"F3", Key::f3, false}, {"F4", Key::f4, false},
    {"F5", Key::f5, false}, {"F6", Key::f6, false}, {"F7", Key::f7, false}, {"F8", Key::f8, false},
    {"F9", Key::f9, false}, {"F10", Key::f10, false}, {"Home", Key::home, true}, {"ArrowUp", Key::up, true},
    {"PageUp", Key::pageUp, true}, {"ArrowLeft", Key::left, true}, {"ArrowRight", Key::right, true},
    {"End", Key::end, true}, {"ArrowDown", Key::down, true}, {"PageDown", Key::pageDown, true},
    {"Insert", Key::insert, false}, {"Delete", Key::del, false}, {"Enter", Key::enter, false},
    {"Backspace", Key::backspace, true}, {"Escape", Key::escape, false}, {"Tab", Key::tab, false},
};

KeyAction give(Key k) { return {KeyAction::key, k}; }

// The one character a key name of one code point stands for, decoded from UTF-8; -1 for a name.
long singleCharacter(std::string_view key) {
    if (key.empty()) return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    const std::size_t extra = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : p[0] >= 0xC0 ? 1 : 0;
    if (key.size() != extra + 1) return -1;
    long code = extra == 0 ? p[0] : p[0] & (0x3F >> extra);
    for (std::size_t i = 1; i <= extra; ++i) code = (code << 6) | (p[i] & 0x3F);
    return code;
}

}  // namespace

KeyAction actionOf(const BrowserKey& event) {
    if (event.key == "F11" || (event.alt && event.key == "Enter"))
        return event.repeat ? KeyAction{} : KeyAction{KeyAction::fullScreen, {}};
    if (event.key == "F12") return event.repeat ? KeyAction{} : KeyAction{KeyAction::picture, {}};
    if (event.alt && event.key == "F4") return event.repeat ? KeyAction{} : give(Key::closeRequest());
    for (const NamedKey& named : namedKeys)
        if (named.name == event.key) return event.repeat && !named.repeats ? KeyAction{} : give(named.key);
    if (event.meta) return {};
    const long code = singleCharacter(event.key);
    // Ctrl with a letter types its control character; AltGr, which some browsers report as Ctrl
    // and Alt together, types what it shows.
    if (event.ctrl && !event.alt) {
        if (event.repeat) return {};
        if (code >= 'a' && code <= 'z') return give(Key::character(char(code - 'a' + 1)));
        if (code >= 'A' && code <= 'Z') return give(Key::character(char(code - 'A' + 1)));
        return {};
    }
    return code < 0 ? KeyAction{} : KeyAction{KeyAction::text, {}};
}

}  // namespace virn
