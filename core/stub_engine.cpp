// Placeholders for the engine until it lands; removed then.
#include <cmath>

#include "core/ant_step.h"
#include "core/cleanser.h"
#include "core/rule_set.h"
#include "dialogue/sections.h"

namespace virn {

Section runLoopSection(Context&) { return Section::end; }

}  // namespace virn
