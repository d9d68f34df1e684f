// Placeholder sections until the dialogue is built; each is removed as its real one lands.
#include "dialogue/sections.h"

namespace virn {

Section rulePromptSection(Context&) { return Section::end; }
Section pausedMenuSection(Context&) { return Section::end; }
Section optionsMenuSection(Context&) { return Section::rulePrompt; }

}  // namespace virn
