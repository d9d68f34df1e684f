// Placeholder sections until the start pattern dialogues are built; each is removed as its real one lands.
#include "dialogue/sections.h"

namespace virn {

Section patternMenuSection(Context&) { return Section::rulePrompt; }
Section patternEditorSection(Context&) { return Section::patternMenu; }

}  // namespace virn
