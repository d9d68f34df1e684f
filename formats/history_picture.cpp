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

std::vector<PngText> pictureTexts(const ProgramState& state, std::string* warning) {
    std::vector<PngText> texts;
    if (state.historyCount > 0) {
        std::string history = historyFileBytes(state);
        if (history.size() <= maxPictureHistoryBytes) {
            texts.push_back(PngText{historyChunkKeyword, std::move(history), true});
        } else if (warning) {
            *warning = "the history (" + std::to_string(history.size() >> 20) + " MB) is larger than the " +
                       std::to_string(maxPictureHistoryBytes >> 20) +
                       " MB a picture carries: the picture is written without it";
        }
    }
    texts.push_back(PngText{"Software", std::string("VIRN ") + virnVersion, false});
    return texts;
}

const char* readHistoryOrPicture(ProgramState& state, std::string_view bytes) {
    if (!isPng(bytes)) return readHistoryFile(state, bytes);
    std::string history;
    if (readPngText(bytes, historyChunkKeyword, history, maxPictureHistoryBytes)) return readHistoryFile(state, history);
    // Nothing readable reads as a file without the history header, with the state left as that
    // leaves it; a picture of this program's that never had a history says so instead.
    const char* message = readHistoryFile(state, "");
    std::string software;
    const bool ours = readPngText(bytes, "Software", software, 200) && software.rfind("VIRN ", 0) == 0;
    return ours && !hasPngText(bytes, historyChunkKeyword) ? noHistoryInPicture : message;
}

}  // namespace virn
