// Pictures that carry their history: the history's bytes in a chunk of every picture the program
// writes, and one reader for a history given as a history file or as such a picture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/program_state.h"
#include "platform/png_writer.h"

namespace virn {

inline constexpr const char* historyChunkKeyword = "virn-history";

// Exactly the bytes that saving the current history to a file writes.
std::string historyFileBytes(const ProgramState& state);

// The chunks of a picture of the current screen: the history (compressed) and the program's name
// and version.
std::vector<PngText> pictureTexts(const ProgramState& state);

// Reads a history from a file's bytes as readHistoryFile does. When the bytes are a PNG picture,
// the history is the text of its history chunk; a picture without one, or with a damaged one, is a
// bad history file (with the same effect on the state as any other).
const char* readHistoryOrPicture(ProgramState& state, std::string_view bytes);

}  // namespace virn
