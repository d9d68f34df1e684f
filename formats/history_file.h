// History files: the writer of the history layout and its reader, a plain function from the file's
// bytes to a loaded log or one message, shared by the program, the batch renderer and the tests.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/program_state.h"
#include "platform/files.h"

namespace virn {

inline constexpr std::string_view historyMagic = "VIRN HIST V1";
// The header of a history with paints over its runs (late paints): the same layout, then the
// paints after the last entry. A reader that knows only the first takes it for no history file.
inline constexpr std::string_view paintedHistoryMagic = "VIRN HIST V2";

// The largest history a picture carries: the picture reader inflates no more than this, so the
// picture writer leaves out a larger one rather than write a picture that cannot be opened.
inline constexpr std::size_t maxPictureHistoryBytes = std::size_t(64) << 20;

// The messages of a load that failed.
inline constexpr const char* badHistoryFile = "Bad history file";
inline constexpr const char* invalidScreenMode = "Invalid screen mode";
inline constexpr const char* invalidPatternSection = "Invalid pattern section";
inline constexpr const char* invalidHistoryNumber = "Invalid history number";
inline constexpr const char* errorLoadingHistory = "Error loading history file";

// Writes the header (with the cleanser line when the cleanser is on), the screen size and mode, the
// pattern section when the pattern was painted before the first run, entries 1..historyCount and,
// under the second header, the late paints.
void writeHistoryFile(const ProgramState& state, SaveFile& file);

// Reads a history file into the state, checking every value in the file's order. The current
// history is gone from the start: historyCount, unNewCount and patternOnScreen are 0 at once.
// On success the log holds the file's entries and late paints (the start pattern is then the
// last paint's, the one painted first kept apart) and screenMode is the file's mode (the caller
// sets the screen up when it differs from the applied one). On failure historyCount is 0 and what was
// read before the faulty line stays (cleanser interval, pattern, mode, the last rule set split).
// Returns nullptr on success, else one of the messages above.
const char* readHistoryFile(ProgramState& state, std::string_view bytes);

// The history menu's save, load and UnNew sections are declared in dialogue/sections.h.

}  // namespace virn
