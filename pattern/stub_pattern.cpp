// Placeholders for the start pattern until it lands; removed then.
#include "pattern/pattern_entry.h"
#include "pattern/pattern_file.h"

namespace virn {

ParsedEntry parsePatternEntry(std::string_view) { return {}; }
bool drawPatternEntry(const ProgramState&, Screen&, std::string_view) { return false; }
void recallStartPattern(ProgramState& state, Screen&) { state.patternOnScreen = 0; }
void writePatternLines(const ProgramState&, SaveFile&) {}
PatternSection readPatternSection(ProgramState&, LineReader&, std::string_view&) { return PatternSection::absent; }

}  // namespace virn
