// Indexed PNG pictures of the screen through libpng: 4-bit palette images with the 16 VGA colours.
#include "screen/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace virn {

namespace {

// libpng reports errors through a callback that must not return; it leaves the message here and
// jumps back to the setjmp of the routine that started the work.
struct PngErrorState {
    char message[256] = "";
};

void pngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Packs one screen row into 4-bit indices, two pixels a byte, the left one in the high nibble.
// Values above 15 keep their low four bits, as the window shows them.
void packRow(const std::uint8_t* source, int width, std::uint8_t* packed) {
    for (int x = 0; x < width; x += 2) {
        std::uint8_t high = source[x] & 15;
        std::uint8_t low = x + 1 < width ? (source[x + 1] & 15) : 0;
        packed[x / 2] = std::uint8_t(high << 4 | low);
    }
}

// Writes the image to an open file. No C++ object with a destructor lives in this frame, so the
// longjmp from libpng skips nothing; the row buffer belongs to the caller.
bool writePngStream(std::FILE* file, const Screen& screen, std::uint8_t* packed, PngErrorState& errors) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
    if (!png) {
        std::snprintf(errors.message, sizeof errors.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(errors.message, sizeof errors.message, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    const int width = screen.width(), height = screen.height();
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i].red = png_byte(vgaPalette[i] >> 16);
        palette[i].green = png_byte(vgaPalette[i] >> 8);
        palette[i].blue = png_byte(vgaPalette[i]);
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    const std::uint8_t* pixels = screen.pixels();
    for (int y = 0; y < height; ++y) {
        packRow(pixels + std::size_t(y) * std::size_t(width), width, packed);
        png_write_row(png, packed);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Reads an open PNG file into palette indices; the same setjmp discipline as the writer: the
// vector is sized before the jump point is set and only filled after it.
bool readPngStream(std::FILE* file, int& width, int& height, std::vector<std::uint8_t>& pixels,
                   PngErrorState& errors) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
    if (!png) {
        std::snprintf(errors.message, sizeof errors.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(errors.message, sizeof errors.message, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::snprintf(errors.message, sizeof errors.message, "not an indexed-colour picture");
        return false;
    }
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::snprintf(errors.message, sizeof errors.message, "interlaced pictures are not read");
        return false;
    }
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > 16384 || h > 16384 || png_get_rowbytes(png, info) != w ||
        std::size_t(w) * h > pixels.size()) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::snprintf(errors.message, sizeof errors.message, "unexpected picture size or layout");
        return false;
    }
    width = int(w);
    height = int(h);
    // pixels was sized by the caller to the largest picture accepted, so no allocation happens
    // between setjmp and the end of libpng's work.
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixels.data() + std::size_t(y) * w, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Reads only the header: the picture's size.
bool probePngSize(std::FILE* file, int& width, int& height, PngErrorState& errors) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    width = int(png_get_image_width(png, info));
    height = int(png_get_image_height(png, info));
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool writeIndexedPng(const Screen& screen, const std::string& path, std::string& error) {
    if (screen.width() <= 0 || screen.height() <= 0) {
        error = "the screen is empty";
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    std::vector<std::uint8_t> packed(std::size_t(screen.width() + 1) / 2);
    PngErrorState errors;
    bool ok = writePngStream(file, screen, packed.data(), errors);
    if (!ok) error = std::string("cannot write ") + path + ": " + errors.message;
    if (ok && (std::fflush(file) != 0 || ::fsync(fd) != 0)) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool readIndexedPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& pixels,
                    std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(file);
        error = path + " is not a PNG file";
        return false;
    }
    std::rewind(file);
    std::vector<std::uint8_t> buffer;
    PngErrorState errors;
    int w = 0, h = 0;
    // Sized for the header's claim before reading, so that libpng's jumps never cross a resize.
    if (!probePngSize(file, w, h, errors) || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        std::fclose(file);
        error = path + ": " + (errors.message[0] ? errors.message : "unexpected picture size");
        return false;
    }
    std::rewind(file);
    buffer.resize(std::size_t(w) * std::size_t(h));
    bool ok = readPngStream(file, width, height, buffer, errors);
    std::fclose(file);
    if (!ok) {
        error = path + ": " + errors.message;
        return false;
    }
    buffer.resize(std::size_t(width) * std::size_t(height));
    pixels = std::move(buffer);
    return true;
}

}  // namespace virn
