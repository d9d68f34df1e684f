// Indexed PNG pictures through libpng: 4-bit palette images with the 16 VGA colours, saved through
// the one save routine of the file layer (whole, or a row at a time) and read back from a file's
// bytes.
//
// Sections: the libpng set-up; writing; reading (the pixels, one text, the chunk checks that come
// before libpng); the public functions.
#include "platform/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace virn {

namespace {

// libpng reports errors through a callback that must not return; it leaves the message here and
// jumps back to the jump point of runPng.
struct PngErrorState {
    char message[256] = "";
};

void pngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

using PngWork = bool (*)(png_structp png, png_infop info, void* context, PngErrorState& errors);

// The one libpng set-up: the structures for reading or writing, the error handler and the jump
// point, then `work`. A libpng error anywhere in the work comes back here as a plain false. The
// work runs in a frame the jump skips, so it keeps no object with a destructor across libpng calls.
bool runPng(bool reading, PngWork work, void* context, PngErrorState& errors) {
    png_structp png = reading ? png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning)
                              : png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // set only when the work returns
    if (!info) {
        std::snprintf(errors.message, sizeof errors.message, "libpng could not start");
    } else if (setjmp(png_jmpbuf(png)) == 0) {
        ok = work(png, info, context, errors);
    }
    if (reading) png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    else png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}

// ---- writing --------------------------------------------------------------------------------

struct WriteJob {
    const std::uint8_t* pixels;  // the whole picture, or null when the rows come from `source`
    int width, height;
    std::uint8_t* packed;  // one packed row, owned by the caller
    SaveFile* file;
    png_text* texts;  // owned by the caller too
    int textCount;
    PngRowSource source = nullptr;
    void* sourceContext = nullptr;
    std::uint8_t* row = nullptr;  // one row of indices for the source to fill, owned by the caller
    bool stopped = false;         // the source refused a row
};

void writeToSaveFile(png_structp png, png_bytep data, png_size_t length) {
    static_cast<SaveFile*>(png_get_io_ptr(png))->write(std::string_view(reinterpret_cast<const char*>(data), length));
}

void flushNothing(png_structp) {}

// Packs one screen row into 4-bit indices, two pixels a byte, the left one in the high nibble.
// Values above 15 keep their low four bits, as the window shows them.
void packRow(const std::uint8_t* source, int width, std::uint8_t* packed) {
    for (int x = 0; x < width; x += 2) {
        std::uint8_t high = source[x] & 15;
        std::uint8_t low = x + 1 < width ? (source[x + 1] & 15) : 0;
        packed[x / 2] = std::uint8_t(high << 4 | low);
    }
}

bool writeRows(png_structp png, png_infop info, void* context, PngErrorState&) {
    auto& job = *static_cast<WriteJob*>(context);
    png_set_write_fn(png, job.file, writeToSaveFile, flushNothing);
    png_set_IHDR(png, info, png_uint_32(job.width), png_uint_32(job.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i].red = png_byte(vgaPalette[i] >> 16);
        palette[i].green = png_byte(vgaPalette[i] >> 8);
        palette[i].blue = png_byte(vgaPalette[i]);
    }
    png_set_PLTE(png, info, palette, 16);
    if (job.textCount > 0) png_set_text(png, info, job.texts, job.textCount);
    png_write_info(png, info);
    for (int y = 0; y < job.height; ++y) {
        const std::uint8_t* row = job.source ? nullptr : job.pixels + std::size_t(y) * std::size_t(job.width);
        if (job.source) {
            if (!job.source(job.sourceContext, y, job.row)) return !(job.stopped = true);
            row = job.row;
        }
        packRow(row, job.width, job.packed);
        png_write_row(png, job.packed);
    }
    png_write_end(png, info);
    return true;
}

// ---- reading --------------------------------------------------------------------------------

constexpr png_uint_32 largestSide = 16384;

// The bytes libpng reads from, and how far it has read.
struct ByteSource {
    std::string_view bytes;
    std::size_t at = 0;
};

struct ReadJob {
    ByteSource source;
    int width = 0, height = 0;  // from the header, checked before the job starts
    std::uint8_t* pixels = nullptr;
};

void readFromBytes(png_structp png, png_bytep data, png_size_t length) {
    auto& source = *static_cast<ByteSource*>(png_get_io_ptr(png));
    if (source.bytes.size() - source.at < length) png_error(png, "the picture is cut short");
    std::memcpy(data, source.bytes.data() + source.at, length);
    source.at += length;
}

bool fail(PngErrorState& errors, const char* message) {
    std::snprintf(errors.message, sizeof errors.message, "%s", message);
    return false;
}

bool readRows(png_structp png, png_infop info, void* context, PngErrorState& errors) {
    auto& job = *static_cast<ReadJob*>(context);
    png_set_read_fn(png, &job.source, readFromBytes);
    // The pixels are all that is read: texts and every other ancillary chunk are skipped unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return fail(errors, "not an indexed-colour picture");
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return fail(errors, "interlaced pictures are not read");
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w != png_uint_32(job.width) || h != png_uint_32(job.height) || png_get_rowbytes(png, info) != w)
        return fail(errors, "unexpected picture size or layout");
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, job.pixels + std::size_t(y) * w, nullptr);
    png_read_end(png, nullptr);
    return true;
}

// The room a text chunk's buffer needs beyond its text: keyword, separators, the terminator.
constexpr png_alloc_size_t textChunkOverhead = 80 + 4 + 1;

struct TextJob {
    ByteSource source;
    std::size_t maxTextBytes;
    std::string* text;
    bool found = false;
};

// Reads the chunks up to the picture data: the one text chunk left in the source (see
// keptForText). libpng stops inflating it past the limit and drops it with a warning.
bool findText(png_structp png, png_infop info, void* context, PngErrorState&) {
    auto& job = *static_cast<TextJob*>(context);
    png_set_read_fn(png, &job.source, readFromBytes);
    png_set_chunk_malloc_max(png, png_alloc_size_t(job.maxTextBytes) + textChunkOverhead);
    png_read_info(png, info);
    png_textp texts = nullptr;
    if (png_get_text(png, info, &texts, nullptr) < 1) return true;
    const std::size_t length = texts[0].compression >= PNG_ITXT_COMPRESSION_NONE ? texts[0].itxt_length
                                                                                 : texts[0].text_length;
    if (length > job.maxTextBytes) return true;
    job.text->assign(texts[0].text ? texts[0].text : "", length);
    job.found = true;
    return true;
}

png_uint_32 bigEndian32(const unsigned char* p) {
    return png_uint_32(p[0]) << 24 | png_uint_32(p[1]) << 16 | png_uint_32(p[2]) << 8 | png_uint_32(p[3]);
}

// True when every chunk's length fits in the bytes that follow it. libpng sizes a chunk's buffer
// from the length the chunk claims before reading it, so a few bytes claiming a chunk of a
// gigabyte would cost a gigabyte; such a picture is refused before libpng starts.
bool chunksFit(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = 8;
    while (bytes.size() - at >= 12) {
        const std::size_t length = bigEndian32(p + at);
        if (length > bytes.size() - at - 12) return false;
        if (std::memcmp(p + at + 4, "IEND", 4) == 0) return true;
        at += 12 + length;
    }
    return true;  // cut short between chunks: libpng reports that
}

bool isTextChunk(const unsigned char* type) {
    return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0;
}

// A chunk's keyword is its data up to the first NUL.
bool hasKeyword(const unsigned char* data, std::size_t length, std::string_view keyword) {
    return length > keyword.size() && std::memcmp(data, keyword.data(), keyword.size()) == 0 && data[keyword.size()] == 0;
}

// The picture cut down to what finding one text takes: the signature, the header and palette, the
// first text chunk with `keyword` before the picture data, and the picture data's chunk head,
// where libpng stops. Every other chunk is left out unread, so that no other text (nor a colour
// profile) is inflated whatever it claims. False when the bytes hold no such chunk, or a critical
// chunk other than these comes first.
bool keptForText(std::string_view bytes, std::string_view keyword, std::string& kept) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    kept.assign(bytes.substr(0, 8));
    bool found = false;
    for (std::size_t at = 8; bytes.size() - at >= 12;) {
        const std::size_t length = bigEndian32(p + at);
        const unsigned char* type = p + at + 4;
        const std::string_view whole = bytes.substr(at, 12 + length);
        if (std::memcmp(type, "IDAT", 4) == 0) {
            kept.append(whole.substr(0, 8));
            return found;
        }
        if (std::memcmp(type, "IHDR", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0) kept.append(whole);
        else if ((type[0] & 0x20) == 0) return false;  // another critical chunk: not a picture of ours
        else if (!found && isTextChunk(type) && hasKeyword(p + at + 8, length, keyword)) kept.append(whole), found = true;
        at += 12 + length;
    }
    return false;
}

// The size the header claims, read straight from the bytes: the IHDR chunk always comes first,
// so the pixels can be sized before libpng starts.
bool headerSize(std::string_view bytes, int& width, int& height) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 24 || png_sig_cmp(p, 0, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
    const png_uint_32 w = bigEndian32(p + 16), h = bigEndian32(p + 20);
    if (w == 0 || h == 0 || w > largestSide || h > largestSide) return false;
    width = int(w);
    height = int(h);
    return true;
}

}  // namespace

namespace {

// The texts as libpng takes them; the strings stay the caller's.
std::vector<png_text> textChunks(const std::vector<PngText>& texts) {
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        chunks[i].compression = texts[i].compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char*>(texts[i].keyword.c_str());  // libpng copies, never writes
        chunks[i].text = const_cast<char*>(texts[i].text.c_str());
        chunks[i].text_length = texts[i].text.size();
    }
    return chunks;
}

// The picture into an opened file; false with `error` set when libpng fails.
bool encodeInto(SaveFile& file, const std::uint8_t* pixels, int width, int height,
                const std::vector<PngText>& texts, const std::string& name, std::string& error) {
    std::vector<std::uint8_t> packed(std::size_t(width + 1) / 2);
    std::vector<png_text> chunks = textChunks(texts);
    WriteJob job{pixels, width, height, packed.data(), &file, chunks.data(), int(chunks.size())};
    PngErrorState errors;
    if (!runPng(false, writeRows, &job, errors)) {
        error = "cannot write " + name + ": " + errors.message;
        return false;
    }
    return true;
}

}  // namespace

bool IndexedPngRows::open(const std::string& path, int width, int height, std::string& error) {
    if (width <= 0 || height <= 0 || width > maxPngSide || height > maxPngSide) {
        error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels: each side must be 1 to " +
                std::to_string(maxPngSide);
        return false;
    }
    if (!file_.open(path)) {
        error = file_.error();
        return false;
    }
    path_ = path;
    width_ = width;
    height_ = height;
    return true;
}

bool IndexedPngRows::write(const std::vector<PngText>& texts, PngRowSource source, void* context, std::string& error) {
    std::vector<std::uint8_t> packed(std::size_t(width_ + 1) / 2), row(static_cast<std::size_t>(width_));
    std::vector<png_text> chunks = textChunks(texts);
    WriteJob job{nullptr, width_, height_, packed.data(), &file_, chunks.data(), int(chunks.size())};
    job.source = source;
    job.sourceContext = context;
    job.row = row.data();
    PngErrorState errors;
    const bool encoded = runPng(false, writeRows, &job, errors);
    if (!encoded || !file_.commit()) {
        error = job.stopped ? "" : encoded ? file_.error() : "cannot write " + path_ + ": " + errors.message;
        file_.abandon();
        return false;
    }
    return true;
}

bool isPng(std::string_view bytes) {
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

bool readPngText(std::string_view bytes, std::string_view keyword, std::string& text, std::size_t maxTextBytes) {
    std::string kept;
    if (!isPng(bytes) || !chunksFit(bytes) || !keptForText(bytes, keyword, kept)) return false;
    TextJob job{{kept}, maxTextBytes, &text};
    PngErrorState errors;
    return runPng(true, findText, &job, errors) && job.found;
}

bool readPngSize(std::string_view bytes, int& width, int& height) { return headerSize(bytes, width, height); }

bool hasPngText(std::string_view bytes, std::string_view keyword) {
    std::string kept;
    return isPng(bytes) && chunksFit(bytes) && keptForText(bytes, keyword, kept);
}

bool encodeIndexedPng(const Screen& screen, const std::vector<PngText>& texts, std::string& bytes,
                      std::string& error) {
    if (screen.width() <= 0 || screen.height() <= 0) {
        error = "the screen is empty";
        return false;
    }
    SaveFile memory;
    memory.openInMemory();
    if (!encodeInto(memory, screen.pixels(), screen.width(), screen.height(), texts, "the picture", error))
        return false;
    bytes = memory.bytes();
    return true;
}

bool writeIndexedPng(const std::uint8_t* pixels, int width, int height, const std::string& path,
                     std::string& error, const std::vector<PngText>& texts) {
    if (width <= 0 || height <= 0) {
        error = "the picture is empty";
        return false;
    }
    SaveFile file;
    if (!file.open(path)) {
        error = file.error();
        return false;
    }
    return writeIndexedPng(pixels, width, height, file, path, error, texts);
}

bool writeIndexedPng(const std::uint8_t* pixels, int width, int height, SaveFile& file, const std::string& name,
                     std::string& error, const std::vector<PngText>& texts) {
    if (!encodeInto(file, pixels, width, height, texts, name, error)) {
        file.abandon();  // the temporary copy goes
        return false;
    }
    if (!file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

bool writeIndexedPng(const Screen& screen, const std::string& path, std::string& error,
                     const std::vector<PngText>& texts) {
    if (screen.width() <= 0 || screen.height() <= 0) {
        error = "the screen is empty";
        return false;
    }
    return writeIndexedPng(screen.pixels(), screen.width(), screen.height(), path, error, texts);
}

bool readIndexedPng(std::string_view bytes, int& width, int& height, std::vector<std::uint8_t>& pixels,
                    std::string& error) {
    ReadJob job{{bytes}};
    if (!headerSize(bytes, job.width, job.height) || !chunksFit(bytes)) {
        error = "not a PNG picture of a size that is read";
        return false;
    }
    std::vector<std::uint8_t> buffer(std::size_t(job.width) * std::size_t(job.height));
    job.pixels = buffer.data();
    PngErrorState errors;
    if (!runPng(true, readRows, &job, errors)) {
        error = errors.message;
        return false;
    }
    width = job.width;
    height = job.height;
    pixels = std::move(buffer);
    return true;
}

bool readIndexedPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& pixels,
                    std::string& error) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        error = "cannot open " + path;
        return false;
    }
    if (!readIndexedPng(std::string_view(bytes), width, height, pixels, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace virn
