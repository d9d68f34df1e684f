// What every dialogue section is handed, and the names of the sections the driver loop runs.
#pragma once

#include "core/failure.h"
#include "core/program_state.h"
#include "screen/platform.h"
#include "screen/screen.h"

namespace virn {

// Each section is a function `Section f(Context&)` returning the section that follows.
enum class Section {
    intro,            // rerun2
    rerunReset,       // the rerun reset, then the intro
    newField,         // New, then the rule prompt
    rulePrompt,       // getrulestring: rule set, ant count, colour shift, run start, placement
    runLoop,          // reentermainloop
    pausedMenu,       // pausedmenu
    optionsMenu,      // rulepromptmenu
    unNew,            // UnNew: restore the put-aside log and replay it fast
    historyMenu,      // history
    historySave,      // the save history dialogue and writer
    historyLoad,      // the load history dialogue and reader
    replayStart,      // a replay from its start
    replayRunning,    // replayrecover1: the replay going on at resume point 1
    replayPaused,     // replayrecover2: the paused replay at resume point 2
    patternMenu,      // the start pattern menu
    patternSave,      // the pattern save dialogue
    patternLoad,      // the pattern load dialogue
    patternEditor,    // the pattern editor, entered afresh
    exitConfirm,      // "Are you sure you want to exit the program?"
    errorScreen,      // shows `Context::failure`
    end,              // close files, leave graphics, exit status 0
};

struct Context {
    ProgramState& state;
    Screen& screen;
    Platform& platform;
    Failure failure{};  // the failure the error screen shows
};

const char* sectionName(Section section);

}  // namespace virn
