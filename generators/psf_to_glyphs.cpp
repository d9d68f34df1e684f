// Build-time converter: reads an 8 x 16 console font in PSF (version 1 or 2) form, plain or
// gzip-compressed, and writes the glyph table for character codes 0..255 (ASCII and Latin-1,
// found through the font's Unicode table) as a C++ initialiser list.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// The top byte is widened before its shift because a byte promotes to int, where a value of 0x80
// or more would reach the sign bit. Nothing checks the range here, so the caller must know that
// four bytes exist at `at`.
std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: psf_to_glyphs FONT.psf OUT.inc\n");
        return 2;
    }
    std::vector<unsigned char> bytes;
    // gzread hands back an uncompressed file unchanged, so one loop serves both forms. A file that
    // cannot be opened leaves `bytes` empty and is refused below as not a PSF font.
    if (gzFile in = gzopen(argv[1], "rb")) {
        unsigned char chunk[65536];
        int got;
        while ((got = gzread(in, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
        gzclose(in);
    }
    bool psf2 = false, hasTable = false;
    std::size_t offset = 0, glyphBytes = 0, glyphCount = 0, height = 0, width = 8;
    if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
        offset = 4;
        // At a width of 8 a row is one byte, so the glyph's size in bytes is also its height.
        glyphBytes = height = bytes[3];
        glyphCount = (bytes[2] & 1) ? 512 : 256;
        hasTable = (bytes[2] & 2) != 0;
    } else if (bytes.size() >= 32 && le32(bytes, 0) == 0x864ab572u) {
        offset = le32(bytes, 8);
        glyphCount = le32(bytes, 16);
        glyphBytes = le32(bytes, 20);
        height = le32(bytes, 24);
        width = le32(bytes, 28);
        hasTable = (le32(bytes, 12) & 1) != 0;
        psf2 = true;
    } else {
        std::fprintf(stderr, "psf_to_glyphs: %s is not a PSF font\n", argv[1]);
        return 1;
    }
    if (width != 8 || height != 16 || glyphBytes != 16 || glyphCount < 256 ||
        bytes.size() < offset + 256 * glyphBytes) {
        std::fprintf(stderr, "psf_to_glyphs: %s is not an 8 x 16 font of 256 glyphs or more\n", argv[1]);
        return 1;
    }
    // Which glyph shows each code point; without a table the glyphs are in code order.
    std::map<std::uint32_t, std::size_t> glyphOf;
    // The Unicode table follows the last glyph. An entry is read only when `at` lies inside the
    // file, so every glyph number stored in the map has its bitmap in `bytes`, even above 255.
    std::size_t at = offset + glyphCount * glyphBytes;
    for (std::size_t g = 0; hasTable && g < glyphCount && at < bytes.size(); ++g) {
        bool inSequence = false;
        while (at < bytes.size()) {
            std::uint32_t cp;
            if (!psf2) {
                if (at + 1 >= bytes.size()) { at = bytes.size(); break; }
                cp = bytes[at] | (bytes[at + 1] << 8);
                at += 2;
                if (cp == 0xFFFF) break;
                if (cp == 0xFFFE) { inSequence = true; continue; }
            } else {
                unsigned char b = bytes[at++];
                if (b == 0xFF) break;
                if (b == 0xFE) { inSequence = true; continue; }
                int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
                // The mask keeps the lead byte's payload bits: for C3 A9, `extra` is 1, C3 & 1F
                // gives 3, and 3 << 6 | 29 gives E9.
                cp = extra == 0 ? b : (b & (0x3F >> extra));
                for (int i = 0; i < extra && at < bytes.size(); ++i) cp = (cp << 6) | (bytes[at++] & 0x3F);
            }
            // Code points after a sequence mark belong to combinations, not to the glyph alone, so
            // they are skipped up to the terminator. The first glyph to claim a code point keeps
            // it.
            if (!inSequence && !glyphOf.count(cp)) glyphOf[cp] = g;
        }
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated from %s: 256 glyphs of 16 rows, most significant bit leftmost.\n", argv[1]);
    for (std::uint32_t code = 0; code < 256; ++code) {
        // Control codes, 127 to 159 among them, still get a row of zeros, so the table stays
        // indexable by code.
        bool printable = (code >= 32 && code < 127) || code >= 160;
        auto found = glyphOf.find(code);
        bool shown = printable && (!hasTable || found != glyphOf.end());
        std::size_t g = hasTable ? (shown ? found->second : 0) : code;
        for (std::size_t row = 0; row < 16; ++row)
            std::fprintf(out, "0x%02x,", shown ? bytes[offset + g * glyphBytes + row] : 0);
        std::fprintf(out, "\n");
    }
    // Buffered output may fail only when flushed at closing, so that result decides the exit
    // status.
    return std::fclose(out) == 0 ? 0 : 1;
}
