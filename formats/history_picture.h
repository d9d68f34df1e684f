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

// The message of a picture of this program's that carries no history.
inline constexpr const char* noHistoryInPicture = "No history in this picture";

// The chunks of a picture of the current screen: the history (compressed) and the program's name
// and version. The history is left out when there is no run to carry (a picture taken before the
// first run) or when it is larger than maxPictureHistoryBytes; in the second case `warning`, when
// given, says so.
std::vector<PngText> pictureTexts(const ProgramState& state, std::string* warning = nullptr);

// Reads a history from a file's bytes as readHistoryFile does. When the bytes are a PNG picture,
// the history is the text of its history chunk. A picture this program wrote without one gives
// noHistoryInPicture; any other picture without one, or with a damaged one, is a bad history
// file; both have the effect on the state of any failed load.
const char* readHistoryOrPicture(ProgramState& state, std::string_view bytes);

}  // namespace virn
