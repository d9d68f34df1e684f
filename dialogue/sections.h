// The dialogue's vocabulary (the sections and the context every section is handed) and every
// section: a function that returns the section that follows. The driver loop in
// dialogue/driver.cpp runs them from its table of sections; no section calls another.
#pragma once

#include <string>
#include <string_view>

#include "engine/history_log.h"
#include "engine/program_state.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace virn {

// Each section is a function `Section f(Context&)` returning the section that follows; beside a
// section that records itself in recoveryPoint, the name it records.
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

// The section's name in the driver's table ("pausedMenu").
const char* sectionName(Section section);

// Start-up and intro (dialogue/intro.cpp).
Section introSection(Context& ctx);
Section rerunSection(Context& ctx);
Section newFieldSection(Context& ctx);
// Rule prompt with ant count, colour shift, run start and placement (dialogue/rule_prompt.cpp).
Section rulePromptSection(Context& ctx);
// The run loop (dialogue/run_loop_section.cpp).
Section runLoopSection(Context& ctx);
// Paused menu (dialogue/paused_menu.cpp) and options menu (dialogue/options_menu.cpp).
Section pausedMenuSection(Context& ctx);
Section optionsMenuSection(Context& ctx);
// Exit confirmation and error screen (dialogue/exit_and_errors.cpp).
Section exitConfirmSection(Context& ctx);
Section errorScreenSection(Context& ctx);
// The section that resumes `recoveryPoint`.
Section sectionFor(RecoveryPoint point);

// History menu, history files, UnNew and replay.
Section historyMenuSection(Context& ctx);
Section historySaveSection(Context& ctx);
Section historyLoadSection(Context& ctx);
Section unNewSection(Context& ctx);
// The program started on a history named on its command line: what loading `fileName` from the
// history menu does (the file's mode, the fast replay, then the history menu). A file that cannot
// be opened or does not load shows the load's message, and the intro follows.
Section historyStartSection(Context& ctx, const std::string& fileName);
Section replayStartSection(Context& ctx);
Section replayRunningSection(Context& ctx);
Section replayPausedSection(Context& ctx);

// Start pattern menu, its file dialogues and the editor.
Section patternMenuSection(Context& ctx);
Section patternSaveSection(Context& ctx);
Section patternLoadSection(Context& ctx);
Section patternEditorSection(Context& ctx);
// Starts a change of the picture by the start pattern menu or the editor (engine/history_log.h);
// false, after saying so, when the history has no room to record it as a paint over its runs.
bool beginPatternChange(Context& ctx, PatternChange& change);
// The program started on a pattern file named on its command line: New, then the pattern painted
// on the empty field as the start pattern menu's load paints it, then the rule prompt. A count
// outside 1..1000 shows "Invalid startentries" over the empty field.
Section patternStartSection(Context& ctx, std::string_view bytes);

// The program started on a file named on its command line: a pattern file (by its first line) as
// patternStartSection, anything else as historyStartSection.
Section startFileSection(Context& ctx, const std::string& fileName);

}  // namespace virn
