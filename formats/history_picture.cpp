// The history in pictures: the chunk's bytes from the history writer, and the reader of either form.
#include "formats/history_picture.h"

#include "formats/history_file.h"
#include "version.h"

namespace virn {

std::string historyFileBytes(const ProgramState& state) {
    SaveFile memory;
    memory.openInMemory();
    writeHistoryFile(state, memory);
    return memory.bytes();
}

std::vector<PngText> pictureTexts(const ProgramState& state) {
    return {PngText{historyChunkKeyword, historyFileBytes(state), true},
            PngText{"Software", std::string("VIRN ") + virnVersion, false}};
}

const char* readHistoryOrPicture(ProgramState& state, std::string_view bytes) {
    if (!isPng(bytes)) return readHistoryFile(state, bytes);
    std::string history;
    // No history text at all reads as a file without the history header.
    if (!readPngText(bytes, historyChunkKeyword, history)) history.clear();
    return readHistoryFile(state, history);
}

}  // namespace virn
