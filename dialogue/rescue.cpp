// The rescue file: the history written under a fresh name when the dialogue cannot go on.
#include "dialogue/rescue.h"

#include <unistd.h>

#include <cstring>

#include "engine/history_log.h"
#include "formats/history_file.h"
#include "platform/files.h"

namespace virn {

bool saveRescueHistory(ProgramState& state, std::string& where, std::string& error) {
    where.clear();
    settleInterruptedRun(state);
    if (state.historyCount < 1) return false;
    if (const int failure = createDatedFile("virn-rescue-%Y%m%d-%H%M%S", ".vrn", where)) {
        error = std::strerror(failure);
        return false;
    }
    SaveFile file;
    if (file.open(where)) {
        writeHistoryFile(state, file);
        if (file.commit()) return true;
    }
    error = file.error();
    ::unlink(where.c_str());  // the empty file that held the name
    return false;
}

}  // namespace virn
