// The pattern editor: a cross-shaped cursor moved over the arena (by the keys, or to a clicked
// cell) adds points, lines and filled boxes to the start pattern, and D removes the most recent
// entry.
#include <optional>
#include <string>

#include "engine/screen_setup.h"
#include "dialogue/menu.h"
#include "dialogue/sections.h"
#include "formats/pattern_entry.h"

namespace virn {

namespace {

constexpr int editorColumn = 30;  // where the editor's own texts start on rows 1 and 2
const std::string fiftyBlanks(50, ' ');

// The editor's working values; they last one visit, and a deletion enters afresh.
struct Editor {
    explicit Editor(Context& c) : ctx(c) {}
    Context& ctx;
    bool linePending = false;
    bool fillPending = false;
    int anchorX = 0, anchorY = 0;
    std::string currentEntry;
};

// " 400": the blank and the digits of a whole number.
std::string numberPart(int value) { return " " + std::to_string(value); }

void blankInstruction(Screen& screen) {
    screen.locate(2, editorColumn);
    screen.print(fiftyBlanks);
    screen.locate(2, editorColumn);
}

void showInstruction(Screen& screen, std::string_view text) {
    blankInstruction(screen);
    screen.print(text);
}

// The labels of the editor's keys that act now (from the key table below).
void printEditorKeys(Screen& screen, const ProgramState& s);

void redraw(Editor& ed) {
    ProgramState& s = ed.ctx.state;
    Screen& screen = ed.ctx.screen;
    screen.locate(1, editorColumn);
    printEditorKeys(screen, s);
    screen.printLine("or any      ");
    if (s.patternCount < maxPatternEntries) {
        screen.locate(2, 1);
        screen.printLine("X =" + numberPart(s.drawX) + "   ");
        screen.locate(2, 10);
        screen.printLine("Y =" + numberPart(s.drawY) + "   ");
        screen.locate(2, 19);
        screen.printLine("C =" + numberPart(s.drawColour) + " ");
    } else {
        screen.locate(2, 1);
        screen.printLine("At limit, D to make room");
    }
    if (!ed.linePending && !ed.fillPending) {
        blankInstruction(screen);
        if (s.patternCount > 0) {
            screen.locate(2, editorColumn);
            screen.printLine("Entry #" + std::to_string(s.patternCount) + ": " + ed.currentEntry.substr(0, 35));
        }
    }
}

// The cursor, shown while no key is waiting: a plus sign with arms two pixels long, in the
// drawing colour, or in a contrast colour where a pixel already has the drawing colour. The nine
// pixels are put back before any key is handled, so the cursor never leaves a trace.
void showCursorUntilKey(Context& ctx) {
    static constexpr int dx[9] = {-2, -1, 0, 1, 2, 0, 0, 0, 0};
    static constexpr int dy[9] = {0, 0, 0, 0, 0, -2, -1, 1, 2};
    Screen& screen = ctx.screen;
    const int x = ctx.state.drawX, y = ctx.state.drawY, colour = ctx.state.drawColour;
    // The cells under the cursor are what the window's title names, and what comes back however
    // the pause is left.
    struct Shown {
        Screen& screen;
        int xs[9], ys[9], kept[9];
        ~Shown() {
            for (int i = 0; i < 9; ++i)
                if (kept[i] >= 0) screen.setPixel(xs[i], ys[i], kept[i]);
            screen.clearCovered();
            screen.touch();
        }
    } shown{screen, {}, {}, {}};
    for (int i = 0; i < 9; ++i) {
        shown.xs[i] = x + dx[i];
        shown.ys[i] = y + dy[i];
        shown.kept[i] = screen.pixel(shown.xs[i], shown.ys[i]);
    }
    const int contrast = shown.kept[2] == 15 ? 7 : 15;
    for (int i = 0; i < 9; ++i) screen.setPixel(shown.xs[i], shown.ys[i], shown.kept[i] == colour ? contrast : colour);
    screen.setCovered(shown.xs, shown.ys, shown.kept, 9);
    screen.touch();
    ctx.platform.pause(1.0);
}

// Keeps the cursor on the cells that ants can visit.
void wrap(ProgramState& s) {
    const Arena& a = s.arena;
    if (s.drawX <= a.left) s.drawX = a.right - 1;
    if (s.drawX >= a.right) s.drawX = a.left + 1;
    if (s.drawY <= a.top) s.drawY = a.bottom - 1;
    if (s.drawY >= a.bottom) s.drawY = a.top + 1;
}

// The move of a movement key, or false for any other key.
bool moveOf(Key k, int& mx, int& my) {
    mx = my = 0;
    struct Move {
        Key key;
        int mx, my;
    };
    // The keypad's 7, 1, 9 and 3 with Num Lock off are home, end, page up and page down.
    static constexpr Move moves[] = {
        {Key::left, -1, 0}, {Key::right, 1, 0},  {Key::up, 0, -1},      {Key::down, 0, 1},
        {Key::home, -1, -1}, {Key::end, -1, 1}, {Key::pageUp, 1, -1}, {Key::pageDown, 1, 1},
    };
    if (k.isExtended()) {
        for (const Move& m : moves)
            if (k == m.key) {
                mx = m.mx, my = m.my;
                return true;
            }
        return false;
    }
    switch (k.ch) {
        case '4': mx = -1; return true;
        case '6': mx = 1; return true;
        case '8': my = -1; return true;
        case '2': my = 1; return true;
        case '7': mx = -1, my = -1; return true;
        case '1': mx = -1, my = 1; return true;
        case '9': mx = 1, my = -1; return true;
        case '3': mx = 1, my = 1; return true;
        default: return false;
    }
}

// A click puts the cursor on the clicked cell when the arrows could take it there: a cell the
// ants can visit. Elsewhere (the border, the text rows) it does nothing.
bool clickMove(Context& ctx) {
    int x = 0, y = 0;
    if (!ctx.platform.lastClick(x, y)) return false;
    const Arena& a = ctx.state.arena;
    if (x <= a.left || x >= a.right || y <= a.top || y >= a.bottom) return false;
    ctx.state.drawX = x;
    ctx.state.drawY = y;
    return true;
}

// The editor is the one section that takes clicks: it asks for them while it runs, and stops
// asking however it is left (a failure thrown through a poll included).
struct ClicksWanted {
    explicit ClicksWanted(Platform& p) : platform(p) { platform.wantClicks(true); }
    ~ClicksWanted() { platform.wantClicks(false); }
    ClicksWanted(const ClicksWanted&) = delete;
    ClicksWanted& operator=(const ClicksWanted&) = delete;
    Platform& platform;
};

// The entry text the editor makes: the kind letter, then a blank and the digits of each number.
std::string entryText(char kind, std::initializer_list<int> numbers) {
    std::string text(1, kind);
    for (int n : numbers) text += numberPart(n);
    return text;
}

// The editor's changes land at the point its entry recorded (so there is room for them).
void add(Editor& ed) {
    ProgramState& s = ed.ctx.state;
    PatternChange change;
    beginPatternChange(s, change);
    if (drawPatternEntry(s, ed.ctx.screen, ed.currentEntry)) {
        ++s.patternCount;
        s.startPattern.patternEntries[s.patternCount] = ed.currentEntry;
        s.patternOnScreen = 1;
        endPatternChange(s, change, false);
    }
    redraw(ed);
}

// L and F: the first press sets the anchor, the second adds the line or the filled box between the
// anchor and the cursor. The two differ only in this row of values.
struct TwoPointTool {
    char kind;
    bool Editor::*pending;
    const char* instruction;
    bool blankFirst;                          // the line blanks the instruction on every press
    bool echoEntry;                           // the line shows its entry before drawing it
    bool (*degenerate)(int dx, int dy);       // nothing is added for such a pair of points
};

constexpr TwoPointTool lineTool{'L', &Editor::linePending, "Position to line end then L or Esc to cancel", true,
                                true, [](int dx, int dy) { return dx == 0 && dy == 0; }};
// A box needs a width and a height of at least two pixels.
constexpr TwoPointTool fillTool{'F', &Editor::fillPending, "Position to other corner then F or Esc to cancel",
                                false, false, [](int dx, int dy) { return dx == 0 || dy == 0; }};

void twoPoints(Editor& ed, const TwoPointTool& tool) {
    ProgramState& s = ed.ctx.state;
    Screen& screen = ed.ctx.screen;
    bool& pending = ed.*tool.pending;
    if (tool.blankFirst) blankInstruction(screen);
    if (!pending) {
        pending = true;
        ed.anchorX = s.drawX;
        ed.anchorY = s.drawY;
        showInstruction(screen, tool.instruction);
        return;
    }
    pending = false;
    if (tool.degenerate(s.drawX - ed.anchorX, s.drawY - ed.anchorY)) return redraw(ed);
    ed.currentEntry = entryText(tool.kind, {ed.anchorX, ed.anchorY, s.drawX, s.drawY, s.drawColour});
    if (tool.echoEntry) {
        screen.locate(2, editorColumn);
        screen.printLine(ed.currentEntry);
    }
    add(ed);
}

// D: the most recent entry goes; the picture is cleared and the editor entered again.
std::optional<Section> deleteLast(Editor& ed) {
    Context& ctx = ed.ctx;
    PatternChange change;
    beginPatternChange(ctx.state, change);
    --ctx.state.patternCount;
    ctx.screen.clear();
    printTitle(ctx.screen);
    drawArenaBorder(ctx.state, ctx.screen);
    endPatternChange(ctx.state, change, true);
    return Section::patternEditor;
}

std::optional<Section> line(Editor& ed) {
    twoPoints(ed, lineTool);
    return std::nullopt;
}

std::optional<Section> fill(Editor& ed) {
    twoPoints(ed, fillTool);
    return std::nullopt;
}

std::optional<Section> point(Editor& ed) {
    const ProgramState& s = ed.ctx.state;
    ed.currentEntry = entryText('P', {s.drawX, s.drawY, s.drawColour});
    add(ed);
    return std::nullopt;
}

std::optional<Section> nextColour(Editor& ed) {
    ProgramState& s = ed.ctx.state;
    s.drawColour = s.drawColour >= 15 ? 0 : s.drawColour + 1;
    redraw(ed);
    return std::nullopt;
}

bool hasRoom(const ProgramState& s) { return s.patternCount < maxPatternEntries; }
bool hasEntries(const ProgramState& s) { return s.patternCount > 0; }

// An action returns the section to leave for, or nothing to stay in the editor.
using EditorItem = MenuItem<Editor, std::optional<Section>>;

constexpr EditorItem editorItems[] = {
    {'L', "L-line ", hasRoom, line},
    {'F', "F-fill ", hasRoom, fill},
    {'P', "P-point ", hasRoom, point},
    {'C', "C-color ", hasRoom, nextColour},
    {'D', "D-del ", hasEntries, deleteLast},
};

void printEditorKeys(Screen& screen, const ProgramState& s) { printMenuItems(screen, s, editorItems); }

}  // namespace

Section patternEditorSection(Context& ctx) {
    ProgramState& s = ctx.state;
    Editor ed{ctx};
    PatternChange change;
    if (!beginPatternChange(ctx, change)) return Section::patternMenu;
    recallStartPattern(s, ctx.screen);
    endPatternChange(s, change, false);
    if (s.patternCount >= 1 && s.patternCount <= maxPatternEntries)
        ed.currentEntry = s.startPattern.patternEntries[s.patternCount];
    drawTitleHeader(s, ctx.screen);
    ctx.screen.print("Draw pattern... ");
    redraw(ed);
    const ClicksWanted clicks(ctx.platform);
    for (;;) {
        Key k = ctx.platform.pollKey();
        if (k.none()) {
            showCursorUntilKey(ctx);
            continue;
        }
        if (k.isClose()) return Section::exitConfirm;
        if (k == Key::click) {
            if (clickMove(ctx)) redraw(ed);
            continue;
        }
        int mx, my;
        if (moveOf(k, mx, my)) {
            s.drawX += mx;
            s.drawY += my;
            wrap(s);
            redraw(ed);
            continue;
        }
        if (k == Key::escape) {
            blankInstruction(ctx.screen);
            ed.linePending = ed.fillPending = false;
            redraw(ed);
            continue;
        }
        const EditorItem* item = menuItemFor(editorItems, s, k);
        if (!item) return Section::patternMenu;
        if (const std::optional<Section> next = item->action(ed)) return *next;
    }
}

}  // namespace virn
