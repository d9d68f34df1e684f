// Placeholders for the engine until it lands; removed then.
#include <cmath>

#include "core/ant_step.h"
#include "core/cleanser.h"
#include "core/rule_set.h"
#include "dialogue/sections.h"

namespace virn {

double leadingNumber(std::string_view) { return 0; }
double roundHalfEven(double value) { return std::nearbyint(value); }
std::int32_t roundToInt32(double value) { return std::int32_t(std::nearbyint(value)); }
std::string convertRuleNumber(std::string_view text, int) { return std::string(text); }
RuleSetCheck checkRuleSet(ProgramState&, std::string_view) { return RuleSetCheck::badLength; }
void splitRuleSet(ProgramState& state, std::string_view) { state.ruleTable.ruleCount = 0; }
const char* ruleSetMessage(RuleSetCheck) { return ""; }
std::string validLettersText() { return "LRFB:"; }
void antStep(ProgramState&, Screen&, Platform&) {}
int stateColour(int state, int) { return state; }
int colourState(int colour, int) { return colour; }
void cleanserPass(const ProgramState&, Screen&) {}
Section runLoopSection(Context&) { return Section::end; }

}  // namespace virn
