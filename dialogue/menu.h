// One-line menus as constant tables: each row is a key, its label in the menu row, when it is
// shown, and its action, so that the row a menu prints and the keys it takes come from one place.
#pragma once

#include <cstddef>

#include "engine/program_state.h"
#include "dialogue/sections.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace virn {

template <class Target, class Result>
struct MenuItem {
    char key;                                     // compared with the key in upper case
    const char* label;                            // printed in the menu row while shown
    bool (*shown)(const ProgramState&);           // nullptr: always shown
    Result (*action)(Target&);
    bool actsHidden = false;                      // the key acts even while its label is not shown
};

template <class Item>
bool menuItemShown(const Item& item, const ProgramState& state) {
    return item.shown == nullptr || item.shown(state);
}

// Prints the labels of the rows shown, in table order, with no line end.
template <class Item, std::size_t N>
void printMenuItems(Screen& screen, const ProgramState& state, const Item (&items)[N]) {
    for (const Item& item : items)
        if (menuItemShown(item, state)) screen.print(item.label);
}

// The row a key selects: its letter in upper case, shown or acting while hidden. Null for any
// other key, extended keys and the close request included.
template <class Item, std::size_t N>
const Item* menuItemFor(const Item (&items)[N], const ProgramState& state, Key key) {
    if (key.isExtended() || key.none()) return nullptr;
    const char letter = key.upper();
    for (const Item& item : items)
        if (item.key == letter && (item.actsHidden || menuItemShown(item, state))) return &item;
    return nullptr;
}

// The usual menu row: `before`, the labels shown, then `after` (and a line end when asked).
template <class Item, std::size_t N>
void printMenuRow(Screen& screen, const ProgramState& state, const Item (&items)[N], const char* before,
                  const char* after, bool lineEnd) {
    screen.print(before);
    printMenuItems(screen, state, items);
    if (lineEnd) screen.printLine(after);
    else screen.print(after);
}

// Waits for a key and acts on it: the close request opens the exit confirmation, a row's key runs
// its action, and any other key leads to `otherwise`.
template <std::size_t N>
Section menuChoice(Context& ctx, const MenuItem<Context, Section> (&items)[N], Section otherwise) {
    const Key k = waitForKey(ctx.platform);
    if (k.isClose()) return Section::exitConfirm;
    const auto* item = menuItemFor(items, ctx.state, k);
    return item ? item->action(ctx) : otherwise;
}

// An action that only names the section that follows.
template <Section next>
Section goTo(Context&) {
    return next;
}

}  // namespace virn
