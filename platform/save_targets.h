// What a save is about to write into: the file a name leads to, opened the way the kernel lets the
// user reach it, how it must be written, and the temporary files a save makes beside it.
#pragma once

#include <string>
#include <sys/stat.h>

namespace virn {

// How a target is written:
//  replace  - a new file in the target's folder renamed over the target when complete;
//  inPlace  - the existing regular file itself, rewritten under a lock once every byte is known
//             and its room is reserved (no new file can be made beside it, it has other names that
//             must stay the same file, or it is reached only through an open file of the process);
//  stream   - a device, pipe or the like, opened as it is and written into, never replaced;
//  refused  - nothing may be written (a folder, a file the user may not write, a link loop, a link
//             the kernel will not follow for this user).
enum class SaveWay { replace, inPlace, stream, refused };

struct SaveTarget {
    int fd = -1;          // the target opened for writing; -1 for a name that does not exist yet
    int folder = -1;      // the folder that holds `base` (a path-only descriptor); -1 when in place
    std::string base;     // the file's name in `folder`
    SaveWay way = SaveWay::refused;
    bool exists = false;   // `fd` is open on a file that was there (or that `created` made)
    bool created = false;  // the file was made by this open (a link to a missing file), so a
                           // failed save removes it again
    struct stat info {};   // the opened file's, when `exists`
    int error = 0;         // errno for a refused target
};

// Opens what the name leads to with the kernel's own following of symbolic links, so that its
// permissions and link protections decide, and finds the folder and name of the file opened so
// that it can be replaced there. The caller closes the descriptors (closeSaveTarget).
SaveTarget openSaveTarget(const std::string& name);
void closeSaveTarget(SaveTarget& target);

// The short name of a new temporary file, ".virn-" and random letters: never grown from the
// target's name, so any name the folder allows can be saved.
std::string temporaryName();

// The named temporary files this process has made and not yet renamed or removed; a signal that
// would end the process removes them first. At most maxLiveTemporaries at once are remembered
// (more are still removed by their saves, only not on such a signal). `name` is in `folder`.
inline constexpr int maxLiveTemporaries = 64;
int rememberTemporary(int folder, const std::string& name);  // a slot number, or -1
void forgetTemporary(int slot);
// Async-signal-safe: removes every remembered temporary.
void removeLiveTemporaries();

}  // namespace virn
