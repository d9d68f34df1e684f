// Placeholder sections until the history dialogues are built; each is removed as its real one lands.
#include "dialogue/sections.h"

namespace virn {

Section historyMenuSection(Context&) { return Section::pausedMenu; }
Section historySaveSection(Context&) { return Section::historyMenu; }
Section historyLoadSection(Context&) { return Section::optionsMenu; }
Section unNewSection(Context&) { return Section::rulePrompt; }
Section replayStartSection(Context&) { return Section::historyMenu; }
Section replayRunningSection(Context&) { return Section::historyMenu; }
Section replayPausedSection(Context&) { return Section::historyMenu; }

}  // namespace virn
