// The census's checkpoint file: the state of a run (the rules done with their rows, the rules begun
// with their fields), named by the census it belongs to and the version that wrote it, and checked
// whole when it is read back.
#pragma once

#include <string>

namespace virn::atlas {

// Writes the checkpoint through the save routine, so that a run killed while it writes leaves
// the previous checkpoint whole. False with `error` set when it cannot be written.
bool writeCensusCheckpoint(const std::string& path, const std::string& census, const std::string& state,
                           std::string& error);

enum class CheckpointRead { missing, read, refused };

// Reads the checkpoint at `path` into `state`: missing when there is no such file; refused, with
// `error` saying why, when it cannot be read, is not a checkpoint, is damaged, or was written by
// another version or for another census than `census`.
CheckpointRead readCensusCheckpoint(const std::string& path, const std::string& census, std::string& state,
                                    std::string& error);

}  // namespace virn::atlas
