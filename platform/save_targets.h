// What a save is about to write into: the file a name leads to once symbolic links are followed,
// how it must be written, and the leftovers of saves that were killed part-way.
#pragma once

#include <string>
#include <sys/stat.h>

namespace virn {

// How a target is written:
//  replace  - a new file in the target's folder renamed over the target when complete;
//  inPlace  - the existing regular file itself, emptied and rewritten (no temporary file can be
//             made beside it, or it has other names that must stay the same file);
//  stream   - a device, pipe or the like, opened as it is and written into, never replaced;
//  refused  - nothing may be written (a folder, a file the user may not write, a link loop).
enum class SaveWay { replace, inPlace, stream, refused };

struct SaveTarget {
    std::string path;    // the file that is written: the name with its links followed
    std::string folder;  // its folder, ending in "/", or "" for the current one
    std::string base;    // its last component
    SaveWay way = SaveWay::refused;
    bool exists = false;
    struct stat info {};  // the existing file's, when `exists`
    int error = 0;       // errno for a refused target
};

// Follows the name's links and decides how it is written, by the rules above.
SaveTarget inspectSaveTarget(const std::string& name);

// The name of a temporary file for `base` in `folder`, made by this process.
std::string temporaryName(const std::string& folder, const std::string& base, unsigned serial);

// Removes the temporary files in `folder` that were made by processes no longer alive.
void removeStaleTemporaries(const std::string& folder);

}  // namespace virn
