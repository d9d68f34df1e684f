// The page's keys: what each browser keydown gives the dialogue, or the window, or nothing.
#include <gtest/gtest.h>

#include "platform/browser_keys.h"

namespace virn {
namespace {

KeyAction key(Key k) { return {KeyAction::key, k}; }
const KeyAction text{KeyAction::text, {}};  // which characters of it are typed is the key queue's
const KeyAction nothing{};

TEST(BrowserKeysTest, EachKeydownBecomesWhatAPolledKeyboardGives) {
    const struct {
        BrowserKey event;
        KeyAction expected;
    } cases[] = {
        {{"a"}, text},
        {{" "}, text},
        {{"a", false, false, false, true}, text},  // typing repeats
        {{"\xC3\xA9"}, text},                       // é: one character, however many bytes
        {{"\xF0\x9F\x98\x80"}, text},
        {{"Enter"}, key(Key::enter)},
        {{"Enter", false, false, false, true}, nothing},
        {{"Backspace", false, false, false, true}, key(Key::backspace)},
        {{"Escape"}, key(Key::escape)},
        {{"Tab"}, key(Key::tab)},
        {{"ArrowUp", false, false, false, true}, key(Key::up)},  // cursor keys repeat
        {{"Home"}, key(Key::home)},                              // also the keypad's 7 with Num Lock off
        {{"PageDown"}, key(Key::pageDown)},
        {{"Delete"}, key(Key::del)},
        {{"F1"}, key(Key::f1)},
        {{"F10"}, key(Key::f10)},
        {{"F5", false, false, false, true}, nothing},
        {{"c", false, true}, key(Key::character(3))},  // Ctrl+C
        {{"Z", false, true}, key(Key::character(26))},
        {{"c", false, true, false, true}, nothing},
        {{"1", false, true}, nothing},
        {{"@", true, true}, text},  // AltGr, reported as Ctrl and Alt
        {{"a", false, false, true}, nothing},           // the system's Meta shortcuts are not typing
        {{"Shift"}, nothing},
        {{"Dead"}, nothing},
        {{"F11"}, {KeyAction::fullScreen, {}}},
        {{"Enter", true}, {KeyAction::fullScreen, {}}},
        {{"F12"}, {KeyAction::picture, {}}},
        {{"F12", false, false, false, true}, nothing},
        {{"F4", true}, key(Key::closeRequest())},
        {{"F4"}, key(Key::f4)},
    };
    for (const auto& c : cases) EXPECT_EQ(actionOf(c.event), c.expected) << c.event.key;
}

}  // namespace
}  // namespace virn
