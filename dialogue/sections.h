// Every dialogue section: a function that returns the section that follows. The driver loop in
// dialogue/driver.cpp runs them; no section calls another.
#pragma once

#include "core/context.h"

namespace virn {

// Start-up and intro (dialogue/intro.cpp).
Section introSection(Context& ctx);
Section rerunSection(Context& ctx);
Section newFieldSection(Context& ctx);
// Rule prompt with ant count, colour shift, run start and placement (dialogue/rule_prompt.cpp).
Section rulePromptSection(Context& ctx);
// The run loop (core/run_loop.cpp).
Section runLoopSection(Context& ctx);
// Paused menu (dialogue/paused_menu.cpp) and options menu (dialogue/options_menu.cpp).
Section pausedMenuSection(Context& ctx);
Section optionsMenuSection(Context& ctx);
// Exit confirmation and error screen (dialogue/exit_and_errors.cpp).
Section exitConfirmSection(Context& ctx);
Section errorScreenSection(Context& ctx);
// The section that resumes `recoveryPoint`.
Section sectionFor(RecoveryPoint point);

// History menu, history files, UnNew and replay (history/).
Section historyMenuSection(Context& ctx);
Section historySaveSection(Context& ctx);
Section historyLoadSection(Context& ctx);
Section unNewSection(Context& ctx);
Section replayStartSection(Context& ctx);
Section replayRunningSection(Context& ctx);
Section replayPausedSection(Context& ctx);

// Start pattern menu, its file dialogues and the editor (pattern/).
Section patternMenuSection(Context& ctx);
Section patternSaveSection(Context& ctx);
Section patternLoadSection(Context& ctx);
Section patternEditorSection(Context& ctx);

}  // namespace virn
