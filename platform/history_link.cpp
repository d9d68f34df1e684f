// Links that carry a history: zlib streams in URL-safe base64.
#include "platform/history_link.h"

#include <zlib.h>

#include <array>
#include <cstdint>

namespace virn {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Each character's six bits, or -1 for a character outside the alphabet.
constexpr std::array<int, 256> sextets = [] {
    std::array<int, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}();

std::string base64url(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t bits = 0;
    int held = 0;
    for (unsigned char c : bytes) {
        bits = (bits << 8) | c;
        held += 8;
        while (held >= 6) {
            held -= 6;
            text.push_back(alphabet[(bits >> held) & 63]);
        }
    }
    if (held > 0) text.push_back(alphabet[(bits << (6 - held)) & 63]);
    return text;
}

// False for a character outside the alphabet, a length no encoding gives (one character over a
// whole group), and for unused low bits that are not zero, so that each text has one meaning.
bool fromBase64url(std::string_view text, std::string& bytes) {
    if (text.size() % 4 == 1) return false;
    bytes.clear();
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int held = 0;
    for (unsigned char c : text) {
        const int value = sextets[c];
        if (value < 0) return false;
        bits = (bits << 6) | std::uint32_t(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(char((bits >> held) & 0xFF));
        }
    }
    return (bits & ((1u << held) - 1)) == 0;
}

}  // namespace

std::string linkTextOf(std::string_view bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(size);
    return base64url(packed);
}

bool bytesOfLinkText(std::string_view text, std::string& bytes, std::size_t limit) {
    std::string packed;
    if (!fromBase64url(text, packed)) return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_in = uInt(packed.size());
    bytes.clear();
    char chunk[16384];
    int status = Z_OK;
    // Inflated a chunk at a time, so that a small link cannot claim a vast size up front.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t made = sizeof chunk - stream.avail_out;
        if (bytes.size() + made > limit) status = Z_MEM_ERROR;
        else bytes.append(chunk, made);
    }
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) bytes.clear();
    return whole;
}

}  // namespace virn
