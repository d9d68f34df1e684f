// The checkpoint file: three lines (what it is, the versions, the census), the state's bytes, and
// a last line with the CRC-32 of everything before it.
#include "many_rules/census_checkpoint.h"

#include <zlib.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <sys/stat.h>

#include "engine/rule_census.h"
#include "platform/files.h"
#include "version.h"

namespace virn::atlas {

namespace {

constexpr const char* mark = "VIRN CENSUS CHECKPOINT\n";
// Six characters of "crc32 ", eight hex digits and the line feed; it must match what crcText
// writes, since the reader cuts the last line off by this length.
constexpr std::size_t crcLine = 15;  // "crc32 XXXXXXXX\n"
// A checkpoint holds fields in their compressed form: allow far more than other files.
constexpr std::size_t maxCheckpointBytes = std::size_t(64) << 30;

std::string versionLine() { return std::string("version ") + virnVersion + ", " + censusStateVersion() + "\n"; }

// `census` must hold no line feed: the reader compares one line with this text, so a longer one
// would never match.
std::string censusLine(const std::string& census) { return "census " + census + "\n"; }

std::uint32_t crcOf(std::string_view bytes) {
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t at = 0; at < bytes.size();) {
        // zlib takes the length as a 32-bit uInt, so larger states go in parts of at most 1 GiB:
        // 2.5 GiB takes three calls, the last of half a GiB.
        const std::size_t part = std::min<std::size_t>(bytes.size() - at, std::size_t(1) << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), uInt(part));
        at += part;
    }
    return std::uint32_t(crc);
}

std::string crcText(std::uint32_t crc) {
    char line[32];
    // Padded with zeros to keep the length fixed: 0x1a2b gives "crc32 00001a2b".
    std::snprintf(line, sizeof line, "crc32 %08" PRIx32 "\n", crc);
    return line;
}

// The line that starts at `at`, with its line feed; empty when there is none.
std::string_view lineAt(std::string_view bytes, std::size_t& at) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) return {};
    const std::string_view line = bytes.substr(at, end + 1 - at);
    at = end + 1;
    return line;
}

}  // namespace

bool writeCensusCheckpoint(const std::string& path, const std::string& census, const std::string& state,
                           std::string& error) {
    const std::string head = std::string(mark) + versionLine() + censusLine(census);
    SaveFile file;
    if (!file.open(path)) return error = file.error(), false;
    file.write(head);
    file.write(state);
    // Combining the two sums gives the CRC of head and state end to end, as the reader computes
    // it, without copying a large state into one string.
    const std::uint32_t crc = std::uint32_t(crc32_combine(crcOf(head), crcOf(state), z_off_t(state.size())));
    file.write(crcText(crc));
    if (!file.commit()) return error = file.error(), false;
    return true;
}

CheckpointRead readCensusCheckpoint(const std::string& path, const std::string& census, std::string& state,
                                    std::string& error) {
    struct stat info {};
    // Only a path that does not exist counts as missing; after any other stat failure the read
    // below decides.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return CheckpointRead::missing;
    std::string bytes, why;
    if (!readWholeFile(path, bytes, why, maxCheckpointBytes)) return error = path + ": " + why, CheckpointRead::refused;
    std::size_t at = 0;
    // Tested before the CRC, so that some other file is not reported as a damaged checkpoint.
    if (lineAt(bytes, at) != mark) return error = path + ": not a checkpoint of virn-census", CheckpointRead::refused;
    // The min keeps the subtraction from wrapping when the file is shorter than the CRC line.
    const std::string_view body(bytes.data(), bytes.size() - std::min(bytes.size(), crcLine));
    if (bytes.size() < at + crcLine || bytes.substr(body.size()) != crcText(crcOf(body)))
        return error = path + ": a damaged checkpoint", CheckpointRead::refused;
    if (lineAt(body, at) != versionLine())
        return error = path + ": a checkpoint of another version of virn-census", CheckpointRead::refused;
    if (lineAt(body, at) != censusLine(census))
        return error = path + ": a checkpoint of another census (other rules, --moves, --memory, -j or --shard)",
               CheckpointRead::refused;
    // Reached only after every check, so a refusal leaves `state` untouched; the state is all that
    // remains of the body, line feeds included.
    state.assign(body.substr(at));
    return CheckpointRead::read;
}

}  // namespace virn::atlas
