// Placeholder sections until the dialogue is built; each is removed as its real one lands.
#include "dialogue/sections.h"

namespace virn {

Section introSection(Context&) { return Section::end; }
Section rerunSection(Context&) { return Section::intro; }
Section newFieldSection(Context&) { return Section::rulePrompt; }
Section rulePromptSection(Context&) { return Section::end; }
Section pausedMenuSection(Context&) { return Section::end; }
Section optionsMenuSection(Context&) { return Section::rulePrompt; }
Section exitConfirmSection(Context&) { return Section::end; }
Section errorScreenSection(Context&) { return Section::end; }
Section sectionFor(RecoveryPoint) { return Section::end; }

}  // namespace virn
