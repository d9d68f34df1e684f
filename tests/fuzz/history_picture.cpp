// Fuzz target: pictures through the reader the load dialogue uses for a PNG, libpng's chunk
// parsing and decompression included; a picture that loads holds a history that saves and reads
// back to the same bytes.
#include "formats/history_file.h"
#include "formats/history_picture.h"
#include "tests/fuzz/fuzz_support.h"

using namespace virn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Rig& r = fuzz::rig(false);
    ProgramState& s = *r.state;
    s.screenMode = s.appliedScreenMode;
    s.historyCount = 2;
    s.patternCount = 0;

    const char* message = readHistoryOrPicture(s, fuzz::textOf(data, size));
    if (message != nullptr) {
        VIRN_FUZZ_CHECK(s.historyCount == 0);
    } else {
        VIRN_FUZZ_CHECK(s.historyCount >= 1 && s.historyCount <= maxHistoryEntries);
        const std::string saved = historyFileBytes(s);
        VIRN_FUZZ_CHECK(readHistoryFile(s, saved) == nullptr);
        VIRN_FUZZ_CHECK(historyFileBytes(s) == saved);
    }
    s.historyCount = 0;
    s.patternCount = 0;
    s.patternOnScreen = 0;
    s.screenMode = s.appliedScreenMode;
    return 0;
}
