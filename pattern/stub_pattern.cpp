// Placeholders for the start pattern until it lands; removed then.
#include "pattern/pattern_entry.h"
#include "pattern/pattern_file.h"

namespace virn {

void writePatternLines(const ProgramState&, SaveFile&) {}
PatternSection readPatternSection(ProgramState&, LineReader&, std::string_view&) { return PatternSection::absent; }

}  // namespace virn
