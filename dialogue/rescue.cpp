// The rescue file: the history written under a fresh name when the dialogue cannot go on.
#include "dialogue/rescue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/history_log.h"
#include "history/history_file.h"
#include "screen/files.h"

namespace virn {

namespace {

// A name of the moment that no file has yet; it is taken by creating the file exclusively.
bool takeFreshName(std::string& name, std::string& error) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "virn-rescue-%Y%m%d-%H%M%S", &local);
    for (int n = 1; n < 1000; ++n) {
        name = std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + ".vrn";
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return ::close(fd), true;
        if (errno != EEXIST) break;
    }
    error = std::strerror(errno);
    return false;
}

}  // namespace

bool saveRescueHistory(ProgramState& state, std::string& where, std::string& error) {
    where.clear();
    settleInterruptedRun(state);
    if (state.historyCount < 1) return false;
    if (!takeFreshName(where, error)) return false;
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
