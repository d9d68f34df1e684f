// The window's hooks, read from the program state.
#include "dialogue/window_hooks.h"

#include <algorithm>
#include <cstdio>

#include "formats/history_picture.h"

namespace virn {

int antMarks(const ProgramState& s, AntMark* marks, int capacity) {
    const bool inRun = s.recoveryPoint == RecoveryPoint::reentermainloop || s.recoveryPoint == RecoveryPoint::pausedmenu;
    // Replay entries count from 1: with three runs in the history, a replayEntry of 0 or 4 means
    // no replay.
    const bool inReplay = s.replayEntry >= 1 && s.replayEntry <= s.historyCount;
    if (!inRun && !s.runRecorded && !inReplay) return 0;
    // Ants sit in slots 1 and up, so the table holds one fewer than its size, while marks fill
    // from 0. With antCount 200, 201 slots and a capacity of 64, the result is 64.
    const int count = std::clamp(s.antCount, 0, std::min(capacity, int(s.antTable.ants.size()) - 1));
    for (int i = 1; i <= count; ++i) {
        const Ant& ant = s.antTable.ants[std::size_t(i)];
        marks[i - 1] = {ant.x, ant.y, ant.heading};
    }
    return count;
}

WindowHooks windowHooksFor(const ProgramState& state) {
    // Each hook captures this pointer by value and so reads the state as it stands at the call,
    // not as it was when the hooks were made.
    const ProgramState* s = &state;
    WindowHooks hooks;
    hooks.pictureTexts = [s] {
        std::string warning;
        std::vector<PngText> texts = pictureTexts(*s, &warning);
        if (!warning.empty()) std::fprintf(stderr, "virn: %s\n", warning.c_str());
        return texts;
    };
    hooks.stepDelay = [s] { return s->stepDelay; };
    hooks.highwayNote = [s] { return static_cast<const char*>(s->highwayNote.text); };
    hooks.ants = [s](AntMark* marks, int capacity) { return antMarks(*s, marks, capacity); };
    hooks.moves = [s] { return s->movesMade; };
    // A history without runs gives an empty string, and historyFileBytes is not called.
    hooks.historyBytes = [s] { return s->historyCount > 0 ? historyFileBytes(*s) : std::string(); };
    return hooks;
}

}  // namespace virn
