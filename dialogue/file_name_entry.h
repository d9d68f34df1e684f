// File name entry shared by the four file dialogues: the prompt, completion with the default
// extension, the overwrite question and the failed-open messages.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/files.h"

namespace virn {

// Trims blanks; appends the extension when the last "/"-separated component has no ".".
std::string completeFileName(std::string_view fileName, std::string_view defaultExtension);

// What the history load says of a file it cannot open.
inline constexpr const char* loadFailureMessage = "File not found, try again";

enum class FileDialogue { saveHistory, loadHistory, savePattern, loadPattern };

// Asks for a file name until one is saved: `writeLines` writes the file's lines, and the file
// replaces any previous one only when every line reached the disk. A failed open or save shows the
// dialogue's failure message and asks again. False when the user gave an empty name.
bool saveWithDialogue(Platform& platform, FileDialogue dialogue, const std::function<void(SaveFile&)>& writeLines,
                      std::string* savedName = nullptr);

// Asks for a file name until one can be read into `bytes`; a failed open shows the dialogue's
// failure message and asks again. False when the user gave an empty name.
bool loadWithDialogue(Platform& platform, FileDialogue dialogue, std::string& bytes, std::string* loadedName = nullptr);

}  // namespace virn
