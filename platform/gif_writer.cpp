// Animated GIF pictures through giflib, written through the file layer's save routine and read
// back from bytes.
#include "platform/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/screen.h"
#include "platform/view.h"

namespace virn {

namespace {

// Encodes frames of palette indices as a looping GIF, and decodes a GIF back into whole frames.
// giflib does the coding and hands its bytes to this callback, which reports each write as
// complete because SaveFile remembers its own failures until commit. open must succeed before
// addFrame or commit, since both work on the encoder it sets up. Each later frame is compared with
// a copy of the one before and drawn over it. The first giflib error stays in the encoder, stops
// further frames and makes commit drop the file.
int writeToSaveFile(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<SaveFile*>(gif->UserData)->write(std::string_view(reinterpret_cast<const char*>(data), std::size_t(length)));
    return length;
}

// The 16 colours, and with the marks a table of 32 whose entry gifMarkColour is theirs.
ColorMapObject* paletteMap(bool marks) {
    // Entries not set below stay black. giflib takes only tables whose size is a power of two, so
    // a seventeenth colour means a table of 32.
    GifColorType colours[32] = {};
    for (int i = 0; i < 16; ++i)
        colours[i] = GifColorType{GifByteType(vgaPalette[i] >> 16), GifByteType(vgaPalette[i] >> 8), GifByteType(vgaPalette[i])};
    colours[gifMarkColour] = GifColorType{GifByteType(antMarkColour >> 16), GifByteType(antMarkColour >> 8), GifByteType(antMarkColour)};
    return GifMakeMapObject(marks ? 32 : 16, colours);
}

std::string gifError(int code) {
    const char* words = GifErrorString(code);
    return words ? words : "giflib error " + std::to_string(code);
}

struct Rectangle {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
};

// The smallest rectangle holding every pixel that differs; one pixel when none does, since every
// frame must encode something.
Rectangle changedRectangle(const std::uint8_t* before, const std::uint8_t* after, int width, int height) {
    // Starts inside out, so that the first differing row sets every side. Differences at x 4 in
    // row 3 and x 2 to 6 in row 5 give left 2, top 3, right 7, bottom 6.
    Rectangle r{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* a = before + std::size_t(y) * std::size_t(width);
        const std::uint8_t* b = after + std::size_t(y) * std::size_t(width);
        // Equal rows must be skipped here: the two scans below have no bounds check and stop only
        // because some pixel differs.
        if (std::memcmp(a, b, std::size_t(width)) == 0) continue;
        int x0 = 0, x1 = width;
        while (a[x0] == b[x0]) ++x0;
        while (a[x1 - 1] == b[x1 - 1]) --x1;
        r = Rectangle{std::min(r.left, x0), std::min(r.top, y), std::max(r.right, x1), y + 1};
    }
    return r.right == 0 ? Rectangle{0, 0, 1, 1} : r;
}

struct GifReader {
    std::string_view bytes;
    std::size_t at = 0;
};

// Copies what is left when less than `length` remains; giflib treats the short count as a read
// error.
int readFromBytes(GifFileType* gif, GifByteType* data, int length) {
    auto* reader = static_cast<GifReader*>(gif->UserData);
    const std::size_t n = std::min(std::size_t(length), reader->bytes.size() - reader->at);
    std::memcpy(data, reader->bytes.data() + reader->at, n);
    reader->at += n;
    return int(n);
}

}  // namespace

// giflib holds a pointer to `file`, so the encoder must not move while `gif` is open.
struct GifAnimation::Encoder {
    SaveFile file;
    GifFileType* gif = nullptr;
    int width = 0, height = 0, scale = 1, frames = 0, failure = 0;
    std::uint8_t mask = 15;  // the palette's indices: 15, or 31 with the marks' colour
    double fps = 20;
    std::vector<std::uint8_t> previous;
    std::vector<GifByteType> row;  // one enlarged row of the rectangle

    // Keeps the first error only, and answers false from then on even for a call that succeeded,
    // so chained writes stop.
    bool check(int result) {
        if (result == GIF_ERROR && failure == 0) failure = gif->Error ? gif->Error : E_GIF_ERR_WRITE_FAILED;
        return failure == 0;
    }
    // Hundredths of a second, rounded so that the delays add up to the frame rate over the whole.
    int delayOf(int frame) const {
        // At 30 frames a second the frames end at 3, 7 and 10 hundredths, giving delays of 3, 4
        // and 3.
        return int(std::lround(100.0 * (frame + 1) / fps) - std::lround(100.0 * frame / fps));
    }
    void putLoopExtension() {
        static const GifByteType loop[3] = {1, 0, 0};  // sub-block 1: loop count 0, for ever
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE)) && check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0")) &&
            check(EGifPutExtensionBlock(gif, 3, loop)) && check(EGifPutExtensionTrailer(gif));
    }
    void putRectangle(const std::uint8_t* pixels, const Rectangle& r);
};

namespace {

// A colour that no changed pixel of the rectangle has, to mark the unchanged ones as transparent
// (long runs of it compress to almost nothing); none for the first frame or when all are in use.
int unusedColour(const std::uint8_t* before, const std::uint8_t* after, int width, const Rectangle& r, std::uint8_t mask) {
    bool used[32] = {};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            // Unchanged pixels are left out because putRectangle writes them as the transparent
            // colour, so their own colour may still be chosen.
            if (before[i] != after[i]) used[after[i] & mask] = true;
        }
    for (int colour = 0; colour <= mask; ++colour)
        if (!used[colour]) return colour;
    return NO_TRANSPARENT_COLOR;
}

}  // namespace

void GifAnimation::Encoder::putRectangle(const std::uint8_t* pixels, const Rectangle& r) {
    // Before the first frame `previous` holds only zeros that were never shown, so nothing may be
    // left transparent.
    const int clear = frames == 0 ? NO_TRANSPARENT_COLOR : unusedColour(previous.data(), pixels, width, r, mask);
    // The earlier picture has to stay on the canvas, as transparent pixels and everything outside
    // the rectangle rely on it.
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, delayOf(frames), clear};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    const int w = (r.right - r.left) * scale;
    // The control block applies to the image after it, so it goes first.
    if (!check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension)) ||
        !check(EGifPutImageDesc(gif, r.left * scale, r.top * scale, w, (r.bottom - r.top) * scale, false, nullptr)))
        return;
    for (int y = r.top; y < r.bottom; ++y) {
        const std::size_t at = std::size_t(y) * std::size_t(width);
        for (int x = r.left; x < r.right; ++x) {
            const std::uint8_t now = pixels[at + std::size_t(x)] & mask;
            const bool same = clear != NO_TRANSPARENT_COLOR && now == (previous[at + std::size_t(x)] & mask);
            // With scale 3 and left 2, pixel x 4 fills entries 6 to 8 of the row.
            std::fill_n(row.begin() + (x - r.left) * scale, scale, GifByteType(same ? clear : now));
        }
        for (int copy = 0; copy < scale; ++copy)
            if (!check(EGifPutLine(gif, row.data(), w))) return;
    }
}

GifAnimation::GifAnimation() = default;

// Without a commit, closing may still write to the file, which exists until after this body; its
// own destructor then abandons the save.
GifAnimation::~GifAnimation() {
    if (encoder_ && encoder_->gif) EGifCloseFile(encoder_->gif, nullptr);
}

bool GifAnimation::open(const std::string& path, int width, int height, int scale, double fps, std::string& error,
                        bool marks) {
    encoder_ = std::make_unique<Encoder>();
    Encoder& e = *encoder_;
    e.width = width, e.height = height, e.scale = scale, e.fps = fps;
    e.mask = marks ? 31 : 15;
    e.previous.assign(std::size_t(width) * std::size_t(height), 0);
    e.row.resize(std::size_t(width) * std::size_t(scale));
    if (!e.file.open(path)) {
        error = e.file.error();
        return false;
    }
    int code = 0;
    e.gif = EGifOpen(&e.file, writeToSaveFile, &code);
    if (!e.gif) {
        error = gifError(code);
        return false;
    }
    EGifSetGifVersion(e.gif, true);
    ColorMapObject* map = paletteMap(marks);
    // A failure here or in the loop extension does not fail open but is kept for commit to report.
    e.check(EGifPutScreenDesc(e.gif, width * scale, height * scale, marks ? 5 : 4, 0, map));
    GifFreeMapObject(map);
    e.putLoopExtension();
    return true;
}

void GifAnimation::addFrame(const std::uint8_t* pixels) {
    Encoder& e = *encoder_;
    if (e.failure != 0) return;
    const Rectangle r = e.frames == 0 ? Rectangle{0, 0, e.width, e.height} : changedRectangle(e.previous.data(), pixels, e.width, e.height);
    e.putRectangle(pixels, r);
    // Replaced only after putRectangle, which still compares against the old frame.
    std::copy_n(pixels, e.previous.size(), e.previous.begin());
    ++e.frames;
}

bool GifAnimation::commit(std::string& error) {
    Encoder& e = *encoder_;
    int code = 0;
    // Closing writes the GIF's end marker through the callback, so it has to come before the file
    // is committed.
    const bool closed = EGifCloseFile(e.gif, &code) == GIF_OK;
    e.gif = nullptr;  // closed and freed either way
    if (e.failure != 0 || !closed) {
        error = gifError(e.failure != 0 ? e.failure : code);
        e.file.abandon();
        return false;
    }
    if (e.file.commit()) return true;
    error = e.file.error();
    return false;
}

bool readGifFrames(std::string_view bytes, int& width, int& height, std::vector<std::vector<std::uint8_t>>& frames,
                   std::vector<int>& delays, std::string& error) {
    GifReader reader{bytes};
    int code = 0;
    GifFileType* gif = DGifOpen(&reader, readFromBytes, &code);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        // The error is read before the close below frees `gif`; when the open itself failed, only
        // `code` has it.
        error = gifError(gif ? gif->Error : code);
        if (gif) DGifCloseFile(gif, nullptr);
        return false;
    }
    width = gif->SWidth, height = gif->SHeight;
    std::vector<std::uint8_t> canvas(std::size_t(width) * std::size_t(height), std::uint8_t(gif->SBackGroundColor));
    frames.clear(), delays.clear();
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        GraphicsControlBlock control{0, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, i, &control);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifByteType colour = image.RasterBits[y * d.Width + x];
                // A transparent pixel keeps what earlier frames drew, and parts of an image
                // outside the screen are cut off.
                if (d.Left + x < width && d.Top + y < height && colour != control.TransparentColor)
                    canvas[std::size_t(d.Top + y) * std::size_t(width) + std::size_t(d.Left + x)] = colour;
            }
        frames.push_back(canvas);
        delays.push_back(control.DelayTime);
    }
    DGifCloseFile(gif, nullptr);
    return true;
}

}  // namespace virn
